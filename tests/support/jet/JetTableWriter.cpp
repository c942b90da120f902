/*
 * Writes one table. The constructor reserves the definition page first and opens a data page, and
 * Add encodes each row and places it. Finish places the moved rows, builds the usage maps through
 * the caller's callback and writes the definition last, since the definition needs the counts and
 * the map places. Finish belongs after the final Add.
 */
#include "support/jet/JetTableWriter.h"

#include <algorithm>
#include <stdexcept>

#include "support/jet/JetBytes.h"
#include "support/jet/JetTableDefinition.h"
#include "support/jet/JetUsageMap.h"

namespace jettest {

JetTableWriter::JetTableWriter(JetPageFile& file, const JetFormatSpec& spec, JetTextEncoder& text, std::string name,
                               const std::vector<JetColumnSource>& columns, bool compressText, bool system)
    : file_(file),
      spec_(spec),
      name_(std::move(name)),
      system_(system),
      columns_(PlanColumns(spec, columns, compressText)),
      text_(text),
      definition_(file.Add(0x02)) {
  for (const JetColumnPlan& column : columns_) {
    if (column.LongValue()) {
      longValueWriters_.push_back(std::make_unique<JetLongValueWriter>(file_, spec_));
      longValues_.push_back(longValueWriters_.back().get());
    } else {
      // longValues_ stays parallel to columns_, with null for columns that store no long values.
      longValues_.push_back(nullptr);
    }
  }
  encoder_ = std::make_unique<JetRowEncoder>(spec_, columns_, text_, longValues_);
  NewDataPage();
}

void JetTableWriter::Add(const JetRow& row) {
  std::string bytes;
  try {
    bytes = encoder_->Encode(row.cells);
  } catch (const std::runtime_error& e) {
    // Only runtime errors are re-thrown with the table's name; a logic_error passes through
    // unchanged.
    throw std::runtime_error("table " + name_ + ": " + e.what());
  }
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    if (!columns_[n].autoNumber) continue;
    if (const auto* number = std::get_if<std::int64_t>(&row.cells[n]))
      highestNumber_ = std::max(highestNumber_.value_or(*number), *number);
  }
  switch (row.placement) {
    case JetRowPlacement::Normal:
      Put(bytes, 0);
      ++liveRows_;
      break;
    case JetRowPlacement::Deleted:
      Put(bytes, kRowDeleted);
      break;
    case JetRowPlacement::Moved: {
      // A moved row leaves a four-byte stub here, flagged kRowOverflow, which Finish fills with
      // the row's place once the row is written.
      const auto [page, slot] = Put(std::string(4, '\0'), kRowOverflow);
      moved_.push_back({bytes, page, slot});
      ++liveRows_;
      break;
    }
  }
}

void JetTableWriter::Finish(const std::function<std::uint32_t(const std::string&)>& placeMapRow) {
  // Moved rows go on a fresh page after all the others, so none shares a page with its stub.
  if (!moved_.empty()) NewDataPage();
  for (const Moved& moved : moved_) {
    const auto [page, slot] = Put(moved.row, kRowDeleted);
    PutU32(JetRowPage::RowIn(file_.Page(moved.page), spec_, moved.slot), PageRow(page, slot));
  }
  moved_.clear();

  JetTableFacts facts;
  facts.system = system_;
  facts.rows = liveRows_;
  const bool numbered =
      std::any_of(columns_.begin(), columns_.end(), [](const JetColumnPlan& c) { return c.autoNumber; });
  if (numbered)
    facts.nextAutoNumber = static_cast<std::uint32_t>(std::max<std::int64_t>(highestNumber_.value_or(0), 0) + 1);
  facts.usedMap = placeMapRow(UsageMapRow(file_, spec_, dataPages_));
  // The free-space maps are built from no pages.
  facts.freeMap = placeMapRow(UsageMapRow(file_, spec_, {}));
  for (std::size_t n = 0; n < columns_.size(); ++n) {
    if (longValues_[n] == nullptr) continue;
    JetColumnMaps maps;
    maps.column = columns_[n].number;
    maps.used = placeMapRow(UsageMapRow(file_, spec_, longValues_[n]->Pages()));
    maps.free = placeMapRow(UsageMapRow(file_, spec_, {}));
    facts.longValueMaps.push_back(maps);
  }
  WriteTableDefinition(file_, spec_, text_, definition_, columns_, facts);
}

std::vector<std::uint32_t> JetTableWriter::LongValuePages() const {
  std::vector<std::uint32_t> pages;
  for (const auto& writer : longValueWriters_)
    pages.insert(pages.end(), writer->Pages().begin(), writer->Pages().end());
  // Sorted across all long-value columns, since pages from different writers interleave in the
  // file.
  std::sort(pages.begin(), pages.end());
  return pages;
}

std::vector<std::uint32_t> JetTableWriter::LongValueChains() const {
  std::vector<std::uint32_t> chains;
  for (const auto& writer : longValueWriters_)
    chains.insert(chains.end(), writer->Chains().begin(), writer->Chains().end());
  return chains;
}

std::pair<std::uint32_t, std::uint32_t> JetTableWriter::Put(const std::string& row, std::uint16_t flags) {
  if (!open_->Fits(row.size())) NewDataPage();
  const std::uint32_t slot = open_->Add(row.data(), row.size(), flags);
  return {open_->Number(), slot};
}

void JetTableWriter::NewDataPage() {
  open_.emplace(file_, spec_, definition_, false);
  dataPages_.push_back(open_->Number());
}

}  // namespace jettest
