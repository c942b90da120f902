/*
 * Packs rows into one page of the file from the page's end downwards, and updates the header's row
 * count, offset slots and free-space field on every Add. Callers check Fits first, or Add throws
 * std::logic_error.
 */
#include "support/jet/JetRowPage.h"

#include <cstring>
#include <stdexcept>

#include "support/jet/JetBytes.h"

namespace jettest {

JetRowPage::JetRowPage(JetPageFile& file, const JetFormatSpec& spec, std::uint32_t owner, bool longValues)
    : file_(file), spec_(spec), page_(file.Add(0x01)), end_(spec.pageSize) {
  std::uint8_t* page = file_.Page(page_);
  page[1] = 0x01;
  PutU16(page + 2, spec_.pageSize - spec_.DataHeader());
  if (longValues)
    std::memcpy(page + 4, "LVAL", 4);
  else
    PutU32(page + 4, owner);
}

bool JetRowPage::Fits(std::size_t size) const {
  // Counts the header, the offset slots including the new row's, and the bytes of rows already
  // placed. An empty Jet 4 page uses 14 + 2 = 16, leaving room for a 4080-byte row.
  const std::size_t used = spec_.DataHeader() + 2 * (rows_ + 1) + (spec_.pageSize - end_);
  return rows_ < 255 && used + size <= spec_.pageSize;
}

std::uint32_t JetRowPage::Add(const void* bytes, std::size_t size, std::uint16_t flags) {
  if (!Fits(size)) throw std::logic_error("row does not fit the page");
  end_ -= static_cast<std::uint32_t>(size);
  std::uint8_t* page = file_.Page(page_);
  std::memcpy(page + end_, bytes, size);
  PutU16(page + spec_.RowOffsetAt(rows_), end_ | flags);
  ++rows_;
  PutU16(page + spec_.rowCountOffset, rows_);
  PutU16(page + 2, end_ - spec_.DataHeader() - 2 * rows_);
  return rows_ - 1;
}

std::uint8_t* JetRowPage::RowIn(std::uint8_t* page, const JetFormatSpec& spec, std::uint32_t row) {
  // Masking with 0x1fff clears the top three bits, which hold the flags.
  return page + (GetU16(page + spec.RowOffsetAt(row)) & 0x1fff);
}

}  // namespace jettest
