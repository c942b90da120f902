/*
 * Encodes a row of cells into the byte layout of a data-page row. The constructor sizes the fixed
 * area once from the column plans. Encode then zeroes a reused buffer, places fixed values through
 * PutFixed and appends variable ones through Variable, which hands Memo values to the long-value
 * writers. It ends with the format's trailer and the null mask, and every rejection goes through
 * Refuse naming the column.
 */
#include "support/jet/JetRowEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "support/jet/JetBytes.h"

namespace jettest {

namespace {

[[noreturn]] void Refuse(const JetColumnPlan& column, const std::string& why) {
  throw std::runtime_error("column " + column.name + ": " + why);
}

// Accepts only an integer cell within [least, most]; a double is refused, not rounded.
std::int64_t Whole(const JetColumnPlan& column, const JetCell& cell, std::int64_t least, std::int64_t most) {
  const auto* value = std::get_if<std::int64_t>(&cell);
  if (value == nullptr) Refuse(column, "a value of the wrong kind");
  if (*value < least || *value > most) Refuse(column, "a number out of the column's range");
  return *value;
}

double Real(const JetColumnPlan& column, const JetCell& cell) {
  if (const auto* value = std::get_if<double>(&cell)) return *value;
  if (const auto* value = std::get_if<std::int64_t>(&cell)) return static_cast<double>(*value);
  Refuse(column, "a value of the wrong kind");
}

}  // namespace

JetRowEncoder::JetRowEncoder(const JetFormatSpec& spec, const std::vector<JetColumnPlan>& columns, JetTextEncoder& text,
                             const std::vector<JetLongValueWriter*>& longValues)
    : spec_(spec), columns_(columns), text_(text), longValues_(longValues) {
  for (const JetColumnPlan& column : columns_) {
    // The fixed area reaches the furthest end of any fixed column, whatever the order of the
    // plans.
    if (column.fixed)
      fixedBytes_ = std::max<std::size_t>(fixedBytes_, column.fixedOffset + column.length);
    else
      ++varColumns_;
  }
}

const std::string& JetRowEncoder::Encode(const std::vector<JetCell>& cells) {
  if (cells.size() != columns_.size()) throw std::runtime_error("a row needs one cell per column");
  const std::size_t countBytes = spec_.Jet3() ? 1 : 2;
  const std::size_t maskBytes = (columns_.size() + 7) / 8;
  std::string mask(maskBytes, '\0');
  // Zero-filling leaves the bytes of a null fixed column at 0.
  row_.assign(countBytes + fixedBytes_, '\0');
  if (spec_.Jet3())
    row_[0] = static_cast<char>(columns_.size());
  else
    PutU16(Bytes(row_), static_cast<std::uint32_t>(columns_.size()));

  std::vector<std::size_t> offsets;
  offsets.reserve(varColumns_);
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    const JetColumnPlan& column = columns_[n];
    const JetCell& cell = cells[n];
    bool present = !std::holds_alternative<std::monostate>(cell);
    if (column.type == jettype::kBoolean) {
      if (present && !std::holds_alternative<bool>(cell)) Refuse(column, "a value of the wrong kind");
      // A Boolean takes no bytes: true sets its mask bit, while false and null both leave it
      // clear.
      present = present && std::get<bool>(cell);
    } else if (column.fixed) {
      if (present) PutFixed(Bytes(row_) + countBytes + column.fixedOffset, column, cell);
    } else {
      // The offset is noted even for a null value, so that column spans zero bytes and ends where
      // the next begins.
      offsets.push_back(row_.size());
      if (present) row_ += Variable(column, cell);
    }
    // The bit is chosen by the column's number, not by its position in the list.
    if (present) mask[column.number / 8] = static_cast<char>(mask[column.number / 8] | (1 << (column.number % 8)));
  }
  if (varColumns_ > 0) {
    if (spec_.Jet3())
      AppendJet3Trailer(row_.size(), offsets, maskBytes);
    else
      AppendTrailer(row_.size(), offsets);
  }
  row_ += mask;
  // The limit is the page size less the data-page header and one row offset.
  if (row_.size() > spec_.MaxRowSize()) throw std::runtime_error("a row larger than a page holds");
  return row_;
}

void JetRowEncoder::PutFixed(std::uint8_t* at, const JetColumnPlan& column, const JetCell& cell) const {
  switch (column.type) {
    case jettype::kByte:
      *at = static_cast<std::uint8_t>(Whole(column, cell, 0, 255));
      break;
    case jettype::kInteger:
      PutU16(at, static_cast<std::uint32_t>(Whole(column, cell, std::numeric_limits<std::int16_t>::min(),
                                                  std::numeric_limits<std::int16_t>::max())));
      break;
    case jettype::kLong:
      PutU32(at, static_cast<std::uint32_t>(Whole(column, cell, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max())));
      break;
    case jettype::kCurrency: {
      // Currency is stored as a 64-bit integer in ten-thousandths: 1.23456 becomes 12346.
      const double scaled = std::round(Real(column, cell) * 10000.0);
      // 9.2e18 stays under the int64 limit, and the negated comparison also refuses NaN.
      if (!(std::fabs(scaled) < 9.2e18)) Refuse(column, "a number out of the column's range");
      PutU64(at, static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)));
      break;
    }
    case jettype::kSingle: {
      const float value = static_cast<float>(Real(column, cell));
      std::uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      PutU32(at, bits);
      break;
    }
    case jettype::kDouble:
      PutDouble(at, Real(column, cell));
      break;
    case jettype::kDateTime: {
      const auto* date = std::get_if<JetDate>(&cell);
      if (date == nullptr) Refuse(column, "a value of the wrong kind");
      PutDouble(at, date->serial);
      break;
    }
    default:
      Refuse(column, "a type this writer does not store");
  }
}

std::string JetRowEncoder::Variable(const JetColumnPlan& column, const JetCell& cell) {
  const auto* text = std::get_if<std::string>(&cell);
  // Only Text and Memo columns take variable-length values, and only from string cells.
  if (text == nullptr || (column.type != jettype::kText && column.type != jettype::kMemo))
    Refuse(column, "a value of the wrong kind");
  std::size_t units = 0;
  if (column.type == jettype::kText) {
    // units comes back as the count of characters encoded, which is checked against the column's
    // limit.
    std::string stored = text_.Encode(*text, column.compressed, units);
    if (units > column.mostUnits)
      Refuse(column, "text longer than its " + std::to_string(column.mostUnits) + " characters");
    return stored;
  }
  // Jet compresses a long value only up to 1024 characters.
  std::string stored = text_.Encode(*text, false, units);
  // The first, uncompressed pass only counts characters; compression is tried again only for
  // values of 1024 characters or fewer.
  if (column.compressed && units <= 1024) stored = text_.Encode(*text, true, units);
  return longValues_[column.number]->Field(stored);
}

// Jet 4: the end of the data, each variable-length column's offset from the last column to
// the first, and their count, all two bytes.
void JetRowEncoder::AppendTrailer(std::size_t dataEnd, const std::vector<std::size_t>& offsets) {
  // Example: offsets 10 and 15 with the data ending at 20 give 20, 15, 10, 2, each in two bytes.
  AppendU16(row_, static_cast<std::uint32_t>(dataEnd));
  for (std::size_t k = offsets.size(); k-- > 0;) AppendU16(row_, static_cast<std::uint32_t>(offsets[k]));
  AppendU16(row_, static_cast<std::uint32_t>(offsets.size()));
}

// Jet 3: the same with one-byte offsets; the jump table names, for each 256-byte boundary
// the offsets pass, the first column (the end of the data counting as the last) at or past
// it, nearest boundary last. A reader counts the table's entries from the row's length, so
// when that counts one more than there are boundaries, the entry furthest from the end is a
// filler (0xff).
void JetRowEncoder::AppendJet3Trailer(std::size_t dataEnd, const std::vector<std::size_t>& offsets,
                                      std::size_t maskBytes) {
  std::vector<std::size_t> marks = offsets;
  marks.push_back(dataEnd);
  const std::size_t boundaries = dataEnd / 256;
  std::vector<std::uint8_t> jumps;
  for (std::size_t b = 1; b <= boundaries; ++b) {
    std::size_t first = 0;
    while (marks[first] < b * 256) ++first;
    jumps.push_back(static_cast<std::uint8_t>(first));
  }
  // The row's full length without a filler: the data, the end byte, the offsets, the jumps, the
  // count byte and the mask.
  const std::size_t bare = dataEnd + 1 + offsets.size() + jumps.size() + 1 + maskBytes;
  bool filler = false;
  // Example: data ending at 253 with one offset and one mask byte gives bare 257, so a reader
  // would expect (257 - 1) / 256 = 1 entry where no boundary exists, and one filler is added.
  if ((bare - 1) / 256 != boundaries) {
    filler = true;
    // A filler lengthens the row by one byte, so it only helps when the reader's count grows by
    // exactly one.
    if (bare / 256 != boundaries + 1) throw std::runtime_error("a row whose jump table cannot be laid out");
  }
  AppendU8(row_, static_cast<std::uint32_t>(dataEnd));
  for (std::size_t k = offsets.size(); k-- > 0;) AppendU8(row_, static_cast<std::uint32_t>(offsets[k]));
  if (filler) AppendU8(row_, 0xff);
  for (std::size_t k = jumps.size(); k-- > 0;) AppendU8(row_, jumps[k]);
  AppendU8(row_, static_cast<std::uint32_t>(offsets.size()));
}

}  // namespace jettest
