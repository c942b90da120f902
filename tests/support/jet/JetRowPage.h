#pragma once

#include <cstddef>
#include <cstdint>

#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetPageFile.h"

namespace jettest {

// Row offset flags. The documentation (mdbtools' HACKING.md) and Access: 0x8000 marks a
// deleted row, 0x4000 a row that holds only a pointer to where the row lives now.
constexpr std::uint16_t kRowDeleted = 0x8000;
constexpr std::uint16_t kRowOverflow = 0x4000;

// Fills one row page (a data page or a long-value page) the way Jet lays it out: rows from
// the end of the page towards its header, each directly below the one before, so that a
// row ends where the previous row begins; the header counts the rows, lists their offsets
// (with the row's flags) and says how much space is left. The page lives in file.
class JetRowPage {
 public:
  // A new page at the end of file; owner is the table definition page (0 for none) or, for
  // a long-value page, the mark "LVAL" takes its place.
  JetRowPage(JetPageFile& file, const JetFormatSpec& spec, std::uint32_t owner, bool longValues);

  std::uint32_t Number() const { return page_; }
  std::uint32_t Rows() const { return rows_; }
  // Whether a row of size bytes still fits (a page holds 255 rows at most).
  bool Fits(std::size_t size) const;
  // Adds the row and returns its number on the page.
  std::uint32_t Add(const void* bytes, std::size_t size, std::uint16_t flags = 0);
  // The bytes of row on a row page (page: the page's first byte), to patch in place.
  static std::uint8_t* RowIn(std::uint8_t* page, const JetFormatSpec& spec, std::uint32_t row);

 private:
  JetPageFile& file_;
  JetFormatSpec spec_;
  std::uint32_t page_;
  std::uint32_t rows_ = 0;
  std::uint32_t end_;  // where the last row added begins
};

}  // namespace jettest
