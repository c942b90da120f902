#pragma once

#include <cstdint>

#include "platform/db/access/MdbFile.h"

namespace platform::db::access {

// Where a column's value sits in a row, as the table definition says.
struct MdbColumnLayout {
  MdbColumn column;               // the name, kind and declared size callers see
  std::uint16_t number = 0;       // the column's bit in a row's null mask
  bool fixed = false;             // stored among the fixed-length columns
  std::uint16_t fixedOffset = 0;  // from the end of the row's column count
  std::uint16_t fixedSize = 0;    // bytes of a fixed-length value
  std::uint16_t varIndex = 0;     // entry in a row's table of variable-length offsets
  int scale = 0;                  // decimal places of a Numeric
};

// The stored size of a value of a fixed-length kind; 0 for a Boolean (its value is its bit in
// the null mask) and for the kinds of variable length.
inline std::uint16_t StoredSizeOf(MdbColumnKind kind) {
  switch (kind) {
    case MdbColumnKind::Byte:
      return 1;
    case MdbColumnKind::Integer:
      return 2;
    case MdbColumnKind::Long:
    case MdbColumnKind::Single:
      return 4;
    case MdbColumnKind::Currency:
    case MdbColumnKind::Double:
    case MdbColumnKind::DateTime:
      return 8;
    case MdbColumnKind::Guid:
      return 16;
    case MdbColumnKind::Numeric:
      return 17;
    default:
      return 0;
  }
}

}  // namespace platform::db::access
