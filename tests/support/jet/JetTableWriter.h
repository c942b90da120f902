#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/jet/JetColumnPlan.h"
#include "support/jet/JetFileWriter.h"
#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetLongValueWriter.h"
#include "support/jet/JetPageFile.h"
#include "support/jet/JetRowEncoder.h"
#include "support/jet/JetRowPage.h"
#include "support/jet/JetTextEncoder.h"

namespace jettest {

// Writes one table: its definition page and first data page are taken when it is made,
// rows go on data pages in the order they come (long values on the columns' long-value
// pages as they come), and Finish places the moved rows, the usage maps and the definition.
// A deleted row stays where it was written with the deleted flag on its offset. A moved
// row leaves in its place a four-byte pointer (its row number, then its three-byte page)
// with the overflow flag; the row itself goes on a data page after all the others with
// the deleted flag, so that a reader going through the pages skips it there and meets it
// once, through the pointer. The file and the text encoder must outlive the writer.
class JetTableWriter {
 public:
  JetTableWriter(JetPageFile& file, const JetFormatSpec& spec, JetTextEncoder& text, std::string name,
                 const std::vector<JetColumnSource>& columns, bool compressText, bool system);
  JetTableWriter(const JetTableWriter&) = delete;
  JetTableWriter& operator=(const JetTableWriter&) = delete;

  // Throws std::runtime_error (naming the table) when the row cannot be laid out.
  void Add(const JetRow& row);
  // placeMapRow puts a usage-map row somewhere in the file and returns its page << 8 | row.
  void Finish(const std::function<std::uint32_t(const std::string&)>& placeMapRow);

  const std::string& Name() const { return name_; }
  std::uint32_t Definition() const { return definition_; }
  const std::vector<std::uint32_t>& DataPages() const { return dataPages_; }
  std::vector<std::uint32_t> LongValuePages() const;
  std::vector<std::uint32_t> LongValueChains() const;

 private:
  struct Moved {
    std::string row;
    std::uint32_t page;  // where the pointer is
    std::uint32_t slot;
  };
  // Puts row bytes on the open data page, or a new one; returns the page and the row number.
  std::pair<std::uint32_t, std::uint32_t> Put(const std::string& row, std::uint16_t flags);
  void NewDataPage();

  JetPageFile& file_;
  JetFormatSpec spec_;
  std::string name_;
  bool system_;
  std::vector<JetColumnPlan> columns_;
  std::vector<std::unique_ptr<JetLongValueWriter>> longValueWriters_;
  std::vector<JetLongValueWriter*> longValues_;  // per column, null for the others
  JetTextEncoder& text_;
  std::unique_ptr<JetRowEncoder> encoder_;
  std::uint32_t definition_;
  std::optional<JetRowPage> open_;
  std::vector<std::uint32_t> dataPages_;
  std::vector<Moved> moved_;
  std::uint32_t liveRows_ = 0;
  std::optional<std::int64_t> highestNumber_;
};

}  // namespace jettest
