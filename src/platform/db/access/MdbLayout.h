#pragma once

#include <cstdint>
#include <string>

namespace platform::db::access {

// Where things sit in the pages of one Jet generation: Jet 3 (Access 97) has 2 KB pages and
// one-byte row counts; Jet 4 and every ACE version after it share 4 KB pages and one layout.
struct MdbLayout {
  bool jet3 = false;
  std::uint32_t pageSize = 4096;
  std::uint32_t rowCountOffset = 0x0c;  // data and long-value pages: the row count, then the row offsets
  std::uint32_t tdefColumnCount = 45;   // table definition: the number of columns (2 bytes)
  std::uint32_t tdefRealIndexCount = 51;
  std::uint32_t tdefUsageMap = 55;  // the row that holds the map of the table's pages
  std::uint32_t tdefFreeMap = 59;
  std::uint32_t tdefColumnsStart = 63;
  std::uint32_t tdefRealIndexSize = 12;
  std::uint32_t tdefColumnSize = 25;
  std::uint32_t rowColumnCountSize = 2;  // a row begins with its column count

  static MdbLayout Jet3() { return {true, 2048, 0x08, 25, 31, 35, 39, 43, 8, 18, 1}; }
  static MdbLayout Jet4() { return {}; }

  // The first byte after a page's row offset table of rows entries.
  std::uint32_t RowTableEnd(std::uint32_t rows) const { return rowCountOffset + 2 + 2 * rows; }

  // The rows of a data or long-value page, and the offset of one with its flags.
  std::uint32_t RowCount(const std::uint8_t* page) const;
  std::uint16_t RowOffset(const std::uint8_t* page, std::uint32_t row) const;
  // Where row (less than RowCount) lies: from its offset to the offset of the row before it
  // (the end of the page for row 0), flags dropped. False when that is not inside the page
  // after the row offset table.
  bool RowSpan(const std::uint8_t* page, std::uint32_t row, std::uint32_t& start, std::uint32_t& end) const;
};

// Flags of a row offset: the row was deleted (a row that was moved to another page keeps it
// too, where it landed), or the row is only a pointer to where the row lives now.
constexpr std::uint16_t kRowDeleted = 0x8000;
constexpr std::uint16_t kRowMoved = 0x4000;
constexpr std::uint16_t kRowOffsetMask = 0x1fff;

constexpr std::uint8_t kPageData = 0x01;
constexpr std::uint8_t kPageTableDefinition = 0x02;
constexpr std::uint8_t kPageUsageMap = 0x05;

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get24(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t MdbLayout::RowCount(const std::uint8_t* page) const { return Get16(page + rowCountOffset); }

inline std::uint16_t MdbLayout::RowOffset(const std::uint8_t* page, std::uint32_t row) const {
  return Get16(page + rowCountOffset + 2 + 2 * row);
}

inline bool MdbLayout::RowSpan(const std::uint8_t* page, std::uint32_t row, std::uint32_t& start,
                               std::uint32_t& end) const {
  start = RowOffset(page, row) & kRowOffsetMask;
  end = row == 0 ? pageSize : RowOffset(page, row - 1) & kRowOffsetMask;
  return start >= RowTableEnd(RowCount(page)) && start <= end && end <= pageSize;
}

// A byte as messages show it: 0x0A.
std::string HexByte(unsigned value);

}  // namespace platform::db::access
