/*
 * Turns a Memo or OLE field's 12-byte header into the value's bytes, reading long-value pages
 * through the page file into one reused buffer. Read splits the header's first word into a kind
 * and a length, and chooses among inline bytes, one long-value row, or a chain of rows.
 * LongValueRow resolves each page-and-row pointer, checks the page type and the row bounds, and
 * leaves the page in page_ for the caller to copy from. Each call overwrites page_, so every copy
 * out of it is made before the next pointer is followed.
 */
#include "platform/db/access/MdbLongValueReader.h"

#include <algorithm>
#include <cstring>

#include "platform/db/access/MdbDamage.h"

namespace platform::db::access {

namespace {

constexpr std::uint32_t kHeaderSize = 12;
// The top two bits of the first header word give the kind and the low 30 bits the length:
// 0x80000005 is 5 inline bytes, and 0x40000005 is 5 bytes in one row. With neither bit set the
// value is a chain.
constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kOneRow = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3fffffffu;

}  // namespace

std::pair<std::uint32_t, std::uint32_t> MdbLongValueReader::LongValueRow(std::uint32_t pointer,
                                                                         const std::string& what) {
  // The page sits in the upper 24 bits and the row in the low byte: 0x00012A03 is row 3 of page
  // 298.
  const std::uint32_t page = pointer >> 8;
  const std::uint32_t row = pointer & 0xff;
  if (page == 0) throw MdbDamage(page, what + " points to page 0");
  try {
    file_.Read(page, page_);
  } catch (const MdbDamage& d) {
    throw MdbDamage(page, what + " points to page " + std::to_string(page) + ", but " + d.what());
  }
  const MdbLayout& layout = file_.Layout();
  const std::uint8_t* p = page_.data();
  if (p[0] != kPageData || std::memcmp(p + 4, "LVAL", 4) != 0) {
    throw MdbDamage(page, what + " points to page " + std::to_string(page) + ", which is no long-value page");
  }
  const std::uint32_t rows = layout.RowCount(p);
  // The row table's end is checked before RowSpan reads entries from it, so a forged row count
  // cannot lead to reads past page_.
  if (row >= rows || layout.RowTableEnd(rows) > layout.pageSize) {
    throw MdbDamage(page, what + " points to row " + std::to_string(row) + " of page " + std::to_string(page) +
                              ", which holds " + std::to_string(rows) + " rows");
  }
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  if (!layout.RowSpan(p, row, start, end)) {
    throw MdbDamage(
        page, what + ": row " + std::to_string(row) + " of page " + std::to_string(page) + " does not fit its page");
  }
  // The offsets index page_ and hold only until the next call overwrites it.
  return {start, end};
}

void MdbLongValueReader::Read(const std::uint8_t* field, std::uint32_t size, std::uint32_t rowPage,
                              const std::string& what, std::string& out) {
  out.clear();
  if (size == 0) return;  // an empty value stored without a header
  if (size < kHeaderSize) throw MdbDamage(rowPage, what + " is shorter than its 12-byte header");
  const std::uint32_t head = Get32(field);
  const std::uint32_t length = head & kLengthMask;
  // Both kind bits set gives 0xC0000000, which matches no branch and is rejected below.
  const std::uint32_t kind = head & ~kLengthMask;

  if (kind == kInline) {
    // Cannot underflow, since size is at least 12 here.
    if (length > size - kHeaderSize) {
      throw MdbDamage(rowPage, what + " claims " + std::to_string(length) + " bytes but its row holds " +
                                   std::to_string(size - kHeaderSize));
    }
    out.assign(reinterpret_cast<const char*>(field + kHeaderSize), length);
    return;
  }
  if (kind == kOneRow) {
    const auto [start, end] = LongValueRow(Get32(field + 4), what);
    // Only the claimed length is copied, so a row longer than the value is accepted and its tail
    // ignored.
    if (end - start < length) {
      throw MdbDamage(Get32(field + 4) >> 8, what + " claims " + std::to_string(length) +
                                                 " bytes but its long-value row holds " + std::to_string(end - start));
    }
    out.assign(reinterpret_cast<const char*>(page_.data() + start), length);
    return;
  }
  if (kind != 0) throw MdbDamage(rowPage, what + " has a header of no known kind");

  // A chain: each row holds the pointer to the next, then the next part of the value.
  out.reserve(std::min<std::uint32_t>(length, 1u << 20));
  visited_.clear();
  std::uint32_t pointer = Get32(field + 4);
  std::uint32_t previousPage = rowPage;
  while (out.size() < length) {
    if (pointer == 0) {
      throw MdbDamage(previousPage, what + " ends after " + std::to_string(out.size()) + " of its " +
                                        std::to_string(length) + " bytes");
    }
    // Pointers are recorded per value, so reaching the same page and row a second time is reported
    // as a loop.
    if (!visited_.insert(pointer).second) {
      throw MdbDamage(pointer >> 8, what + " runs in a circle back to page " + std::to_string(pointer >> 8));
    }
    const auto [start, end] = LongValueRow(pointer, what);
    // A row's first 4 bytes are the next pointer, so a row of 4 bytes or fewer adds nothing.
    // Rejecting it also keeps end - start - 4 from underflowing.
    if (end - start <= 4) {
      throw MdbDamage(pointer >> 8, what + " has an empty part on page " + std::to_string(pointer >> 8));
    }
    previousPage = pointer >> 8;
    pointer = Get32(page_.data() + start);
    // Clamped to the bytes still missing: with length 10, 6 bytes gathered and a 20-byte row, 4
    // are appended. The loop then ends without following the pointer just read.
    const std::uint32_t part =
        std::min<std::uint32_t>(end - start - 4, length - static_cast<std::uint32_t>(out.size()));
    out.append(reinterpret_cast<const char*>(page_.data() + start + 4), part);
  }
}

}  // namespace platform::db::access
