#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Value.h"
#include "platform/db/access/MdbLongValueReader.h"
#include "platform/db/access/MdbPageFile.h"
#include "platform/db/access/MdbRowSplitter.h"
#include "platform/db/access/MdbTableDefinition.h"
#include "platform/db/access/MdbTextDecoder.h"

namespace platform::db::access {

// Reads the live rows of one table in the order its pages hold them, each once: a deleted row
// is passed over, a moved row is read where its pointer leads (where it landed it carries the
// deleted flag, so it is not met twice). Every page met must be a data page of this table and
// every row must fit its page; what does not is reported as MdbDamage, never skipped. Holds
// one page at a time. Reads through file, table and text, which must outlive it.
class MdbTableReader {
 public:
  using Sink = std::function<void(std::vector<core::Value>& row)>;

  MdbTableReader(const MdbPageFile& file, const MdbTableDefinition& table, const MdbTextDecoder& text);

  // Hands each row to sink, its values in column order. wanted (one flag a column; empty: all)
  // names the columns to read; the others stay Empty.
  void Read(const Sink& sink, const std::vector<bool>& wanted = {});

 private:
  // Throws unless page holds a data page of this table; says describes how it was reached.
  void CheckDataPage(const std::vector<std::uint8_t>& page, std::uint32_t number, const std::string& says) const;
  // The bytes of a row of a checked page, checked against the page.
  std::pair<std::uint32_t, std::uint32_t> RowBounds(const std::vector<std::uint8_t>& page, std::uint32_t number,
                                                    std::uint32_t row) const;
  // Follows a moved row's pointer (and any further one) to where the row lives now; returns the
  // page holding it (page_ or moved_), its number and row, and the row's bounds.
  struct Place {
    const std::vector<std::uint8_t>* page;
    std::uint32_t number;
    std::uint32_t row;
    std::uint32_t start;
    std::uint32_t end;
  };
  Place Follow(Place from);
  void Convert(const Place& at, const std::vector<bool>& wanted, std::vector<core::Value>& values);
  core::Value LongValue(const MdbColumnLayout& column, const Place& at, const MdbFieldSpan& field);

  const MdbPageFile& file_;
  const MdbTableDefinition& table_;
  const MdbTextDecoder& text_;
  MdbRowSplitter splitter_;
  MdbLongValueReader longValues_;
  std::vector<std::uint8_t> page_;
  std::vector<std::uint8_t> moved_;
  std::vector<MdbFieldSpan> fields_;
  std::string bytes_;
};

}  // namespace platform::db::access
