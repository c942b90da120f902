#pragma once

#include <cstdint>

#include "support/jet/JetFileWriter.h"

namespace jettest {

// The sizes and offsets in which the Jet formats differ: Jet 3 has 2 KB pages and one-byte
// row fields, Jet 4 and ACE 12 share 4 KB pages and the same page layouts.
struct JetFormatSpec {
  JetFormat format = JetFormat::Jet4;
  std::uint32_t pageSize = 4096;
  std::uint32_t rowCountOffset = 12;    // a data page's row count; the row offsets follow it
  std::uint8_t version = 1;             // the byte at 0x14 of the header page
  std::uint32_t headerKeyLength = 128;  // bytes of the header page masked with the fixed key
  std::uint32_t tdefColumnsStart = 63;  // where a table definition's column entries begin
  std::uint32_t columnEntrySize = 25;
  std::uint32_t usageMapBytes = 64;  // bitmap bytes of an inline usage map (pages / 8)

  bool Jet3() const { return format == JetFormat::Jet3; }
  // The header of a data page up to its first row offset.
  std::uint32_t DataHeader() const { return rowCountOffset + 2; }
  // Where a data page keeps the offset (with its flags) of one of its rows.
  std::uint32_t RowOffsetAt(std::uint32_t row) const { return DataHeader() + 2 * row; }
  // The largest row one data page holds.
  std::uint32_t MaxRowSize() const { return pageSize - DataHeader() - 2; }

  static JetFormatSpec Of(JetFormat format);
};

}  // namespace jettest
