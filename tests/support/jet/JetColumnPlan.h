#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/jet/JetFileWriter.h"
#include "support/jet/JetFormatSpec.h"

namespace jettest {

// The type codes of a table definition's column entries.
namespace jettype {
constexpr std::uint8_t kBoolean = 0x01;
constexpr std::uint8_t kByte = 0x02;
constexpr std::uint8_t kInteger = 0x03;
constexpr std::uint8_t kLong = 0x04;
constexpr std::uint8_t kCurrency = 0x05;
constexpr std::uint8_t kSingle = 0x06;
constexpr std::uint8_t kDouble = 0x07;
constexpr std::uint8_t kDateTime = 0x08;
constexpr std::uint8_t kBinary = 0x09;
constexpr std::uint8_t kText = 0x0a;
constexpr std::uint8_t kOle = 0x0b;
constexpr std::uint8_t kMemo = 0x0c;
}  // namespace jettype

// A column as the caller asks for it, by type code (the catalog also needs Binary and OLE).
struct JetColumnSource {
  std::string name;
  std::uint8_t type = jettype::kLong;
  int size = 0;  // characters of a Text column
  bool autoNumber = false;
};

// A column as the file stores it: its number, where its value sits in a row, its flags.
struct JetColumnPlan {
  std::string name;
  std::uint8_t type = jettype::kLong;
  std::uint16_t length = 0;   // bytes of a fixed value, the most bytes of a Text value, 0 for long values
  std::size_t mostUnits = 0;  // a Text column's size in characters (code page bytes in Jet 3)
  bool fixed = false;
  bool autoNumber = false;
  bool compressed = false;     // text may be stored compressed (Jet 4, ACE)
  std::uint16_t number = 0;    // the column's number; also its bit in a row's null mask
  std::uint16_t varIndex = 0;  // among the variable-length columns
  std::uint16_t fixedOffset = 0;
  bool LongValue() const { return type == jettype::kMemo || type == jettype::kOle; }
};

// Numbers the columns and places them in a row: fixed-length ones first, in order, then
// the variable-length ones. Throws std::runtime_error for a Text size out of 1..255.
std::vector<JetColumnPlan> PlanColumns(const JetFormatSpec& spec, const std::vector<JetColumnSource>& columns,
                                       bool compressText);

// The type code of a column type of the interface.
std::uint8_t TypeCode(JetType type);

}  // namespace jettest
