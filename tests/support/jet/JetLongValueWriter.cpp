/*
 * Turns one column's long values into row fields and picks the storage by size. Small values go
 * into the field itself, medium ones share long-value pages through Place, and longer ones take
 * consecutive new pages of their own. Pages and Chains keep what was written for the table's usage
 * maps.
 */
#include "support/jet/JetLongValueWriter.h"

#include <stdexcept>

#include "support/jet/JetBytes.h"

namespace jettest {

namespace {

constexpr std::size_t kInlineMost = 64;
constexpr std::uint32_t kInline = 0x80000000;
constexpr std::uint32_t kOnePage = 0x40000000;

std::string Header(std::uint32_t lengthAndKind, std::uint32_t place) {
  std::string field;
  AppendU32(field, lengthAndKind);
  AppendU32(field, place);
  AppendU32(field, 0);
  return field;
}

}  // namespace

JetLongValueWriter::JetLongValueWriter(JetPageFile& file, const JetFormatSpec& spec) : file_(file), spec_(spec) {}

std::string JetLongValueWriter::Field(const std::string& stored) {
  const std::size_t size = stored.size();
  // Lengths must stay below 2^24 so they never reach the kind bits in the top byte of the length
  // word.
  if (size >= 0x1000000) throw std::runtime_error("a long value of 16 MB or more");
  const auto length = static_cast<std::uint32_t>(size);
  if (size <= kInlineMost) return Header(length | kInline, 0) + stored;
  if (size <= spec_.MaxRowSize()) return Header(length | kOnePage, Place(stored));

  // Every piece takes a page of its own, the pages one after the other, so each piece
  // knows where the next one goes before it is written.
  const std::size_t piece = spec_.MaxRowSize() - 4;
  // For Jet 4 a piece is 4080 - 4 = 4076 bytes, so a 10000-byte value takes 3 pages.
  const std::size_t pieces = (size + piece - 1) / piece;
  const std::uint32_t first = file_.Count();
  for (std::size_t k = 0; k < pieces; ++k) {
    std::string row;
    // Each page holds one row, so the next piece is row 0 of the following page; the last piece
    // links to 0.
    AppendU32(row, k + 1 < pieces ? PageRow(first + static_cast<std::uint32_t>(k) + 1, 0) : 0);
    row.append(stored, k * piece, piece);
    JetRowPage& page = NewPage();
    if (page.Number() != first + k) throw std::logic_error("long-value pages out of order");
    page.Add(row.data(), row.size());
  }
  chains_.push_back(PageRow(first, 0));
  return Header(length, PageRow(first, 0));
}

std::uint32_t JetLongValueWriter::Place(const std::string& row) {
  if (!open_ || !open_->Fits(row.size())) NewPage();
  return PageRow(open_->Number(), open_->Add(row.data(), row.size()));
}

JetRowPage& JetLongValueWriter::NewPage() {
  open_.emplace(file_, spec_, 0, true);
  pages_.push_back(open_->Number());
  return *open_;
}

}  // namespace jettest
