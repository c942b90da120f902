#pragma once

#include <string>
#include <vector>

#include "support/jet/JetColumnPlan.h"
#include "support/jet/JetFileWriter.h"
#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetLongValueWriter.h"
#include "support/jet/JetTextEncoder.h"

namespace jettest {

// Lays out one row of a table as Jet stores it: the column count, the fixed-length values
// at their offsets, the variable-length values one after the other, then (read from the
// row's end backwards) the null mask, the count of variable-length columns, their offsets
// and the offset where their data ends; Jet 3 keeps one-byte offsets with a jump table for
// each 256 bytes they pass. A Boolean's value is its bit in the null mask. Long values go
// through the column's long-value writer. The encoder keeps references to what it is
// given; they must outlive it.
class JetRowEncoder {
 public:
  JetRowEncoder(const JetFormatSpec& spec, const std::vector<JetColumnPlan>& columns, JetTextEncoder& text,
                const std::vector<JetLongValueWriter*>& longValues);

  // The row's bytes, valid until the next call. Throws std::runtime_error naming the column
  // for a value of the wrong kind, out of range, or longer than its column.
  const std::string& Encode(const std::vector<JetCell>& cells);

 private:
  void PutFixed(std::uint8_t* at, const JetColumnPlan& column, const JetCell& cell) const;
  std::string Variable(const JetColumnPlan& column, const JetCell& cell);
  void AppendTrailer(std::size_t dataEnd, const std::vector<std::size_t>& offsets);
  void AppendJet3Trailer(std::size_t dataEnd, const std::vector<std::size_t>& offsets, std::size_t maskBytes);

  const JetFormatSpec& spec_;
  const std::vector<JetColumnPlan>& columns_;
  JetTextEncoder& text_;
  const std::vector<JetLongValueWriter*>& longValues_;
  std::size_t fixedBytes_ = 0;
  std::size_t varColumns_ = 0;
  std::string row_;
};

}  // namespace jettest
