/*
 * Finds where each column's bytes lie in one row, using only the row's own tables and the column
 * layouts from the table definition. Split reads the column count at the row's start and the null
 * mask at its end. It then asks ReadOffsets4 or ReadOffsets3 for the variable-length offsets that
 * sit before the mask, and fills one MdbFieldSpan per defined column. Offsets are relative to the
 * row while spans are relative to the page, hence the added start. pageNumber_, row_ and offsets_
 * are set anew on each Split, and Fail uses the first two to name the row.
 */
#include "platform/db/access/MdbRowSplitter.h"

#include <string>

#include "platform/db/access/MdbDamage.h"

namespace platform::db::access {

MdbRowSplitter::MdbRowSplitter(const MdbLayout& layout, const std::vector<MdbColumnLayout>& columns,
                               bool hasVariableColumns)
    : layout_(layout), columns_(columns), hasVariableColumns_(hasVariableColumns) {}

void MdbRowSplitter::Fail(const std::string& what) const {
  // Never returns, so each check that calls it stops the split there.
  throw MdbDamage(pageNumber_, "row " + std::to_string(row_) + " " + what);
}

// Jet 4: ... data | end of data | offsets, last first | count | null mask, two bytes each.
std::uint32_t MdbRowSplitter::ReadOffsets4(const std::uint8_t* row, std::uint32_t maskStart, std::uint32_t& count) {
  const std::uint32_t countSize = layout_.rowColumnCountSize;
  if (maskStart < countSize + 2) Fail("is too short for its table of variable-length columns");
  // Example: maskStart 40 puts the count at 38 and offsets 0 to 3 at 36, 34, 32 and 30, and 30 is
  // returned.
  const std::uint32_t countAt = maskStart - 2;
  count = Get16(row + countAt);
  // Computed in 64 bits, so a count near 65535 cannot wrap in the comparison below.
  const std::uint64_t tableSize = 2ull * (count + 1);
  if (countAt < countSize + tableSize) Fail("has a table of variable-length columns longer than the row");
  offsets_.resize(count + 1);
  for (std::uint32_t k = 0; k <= count; ++k) offsets_[k] = Get16(row + countAt - 2 - 2 * k);
  return countAt - static_cast<std::uint32_t>(tableSize);
}

// Jet 3: offsets are one byte; a jump table (entries just before the count) names the first
// column of each further 256 bytes; the table is as long as the row is in 256-byte steps and
// may end with a dummy entry.
std::uint32_t MdbRowSplitter::ReadOffsets3(const std::uint8_t* row, std::uint32_t size, std::uint32_t maskStart,
                                           std::uint32_t& count) {
  if (maskStart < 2) Fail("is too short for its table of variable-length columns");
  const std::uint32_t countAt = maskStart - 1;
  count = row[countAt];
  // One jump entry per full 256 bytes after the first byte: a 600-byte row has (599) / 256 = 2.
  std::uint32_t jumps = (size - 1) / 256;
  if (countAt < jumps + 1 + count + 1) Fail("has a table of variable-length columns longer than the row");
  // Offset i is at first - i, growing down toward the data.
  const std::uint32_t first = countAt - jumps - 1;  // the offset of the first variable column
  // When the offsets table itself begins in a lower 256-byte step than the jumps imply, the last
  // entry is the dummy and is dropped. For example, size 257, count 1 and a 1-byte mask give first
  // 253 and 252 / 256 = 0 < 1, so jumps becomes 0.
  if ((first - count) / 256 < jumps) --jumps;
  offsets_.resize(count + 1);
  std::uint32_t used = 0;
  for (std::uint32_t i = 0; i <= count; ++i) {
    while (used < jumps && i == row[countAt - 1 - used]) ++used;
    offsets_[i] = row[first - i] + 256 * used;
  }
  return first - count;
}

void MdbRowSplitter::Split(const std::uint8_t* page, std::uint32_t pageNumber, int row, std::uint32_t start,
                           std::uint32_t end, std::vector<MdbFieldSpan>& fields) {
  pageNumber_ = pageNumber;
  row_ = row;
  const std::uint8_t* data = page + start;
  const std::uint32_t size = end - start;
  const std::uint32_t countSize = layout_.rowColumnCountSize;
  if (size < countSize) Fail("is too short to hold its column count");
  const std::uint32_t rowColumns = layout_.jet3 ? data[0] : Get16(data);
  // One mask bit per column, rounded up: 10 columns take 2 bytes.
  const std::uint32_t maskSize = (rowColumns + 7) / 8;
  if (size < countSize + maskSize) Fail("is too short for its " + std::to_string(rowColumns) + " columns");
  const std::uint32_t maskStart = size - maskSize;

  std::uint32_t varCount = 0;
  std::uint32_t fixedEnd = maskStart;
  if (hasVariableColumns_) {
    const std::uint32_t tablesStart =
        layout_.jet3 ? ReadOffsets3(data, size, maskStart, varCount) : ReadOffsets4(data, maskStart, varCount);
    // All offsets must lie between the column count and the trailing tables; offsets_[varCount]
    // marks the end of the data.
    if (offsets_[0] < countSize || offsets_[varCount] > tablesStart) {
      Fail("has variable-length columns outside the row");
    }
    for (std::uint32_t k = 0; k < varCount; ++k) {
      if (offsets_[k + 1] < offsets_[k]) Fail("has variable-length columns out of order");
    }
    // Without variable columns, the fixed part runs up to the mask.
    fixedEnd = offsets_[0];
  }
  if (varCount > rowColumns) Fail("has more variable-length columns than columns");
  const std::uint32_t rowFixedColumns = rowColumns - varCount;

  fields.resize(columns_.size());
  std::uint32_t fixedFound = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const MdbColumnLayout& c = columns_[i];
    MdbFieldSpan& f = fields[i];
    const std::uint32_t maskByte = c.number / 8u;
    // A column whose bit lies beyond the row's mask reads as clear; a set bit marks the value
    // present and is itself a Boolean's value.
    f.bit = maskByte < maskSize && ((data[maskStart + maskByte] >> (c.number % 8)) & 1) != 0;
    f.present = false;
    f.offset = 0;
    f.size = 0;
    if (c.fixed) {
      // Fixed columns are counted in definition order; once the row's own fixed count is used up,
      // later fixed columns stay absent.
      if (fixedFound >= rowFixedColumns) continue;
      ++fixedFound;
      // Fixed offsets are counted from just after the column count.
      const std::uint32_t at = countSize + c.fixedOffset;
      if (at + c.fixedSize > fixedEnd) Fail("has column " + c.column.name + " outside its fixed-length part");
      f.offset = start + at;
      f.size = c.fixedSize;
      f.present = f.bit;
    } else if (c.varIndex < varCount) {
      f.offset = start + offsets_[c.varIndex];
      f.size = offsets_[c.varIndex + 1] - offsets_[c.varIndex];
      f.present = f.bit;
    }
  }
}

}  // namespace platform::db::access
