#pragma once

#include <cstdint>
#include <vector>

#include "support/jet/JetColumnPlan.h"
#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetPageFile.h"
#include "support/jet/JetTextEncoder.h"

namespace jettest {

// The usage maps of a long-value column: where its pages and its pages with room are listed.
struct JetColumnMaps {
  std::uint16_t column = 0;
  std::uint32_t used = 0;  // page << 8 | row of the map row
  std::uint32_t free = 0;
};

// What a table definition says besides its columns.
struct JetTableFacts {
  bool system = false;
  std::uint32_t rows = 0;            // live rows
  std::uint32_t nextAutoNumber = 0;  // 0 when no column is numbered
  std::uint32_t usedMap = 0;         // page << 8 | row of the table's usage map
  std::uint32_t freeMap = 0;
  std::vector<JetColumnMaps> longValueMaps;
};

// Writes a table definition (TDEF) on page: the header block with the row count, column
// counts and usage maps, one entry per column, the column names, no indexes, and the
// long-value columns' usage maps ending with 0xffff. A definition longer than a page goes
// on in pages added at the end of file, linked from each page's next-page field.
void WriteTableDefinition(JetPageFile& file, const JetFormatSpec& spec, JetTextEncoder& names, std::uint32_t page,
                          const std::vector<JetColumnPlan>& columns, const JetTableFacts& facts);

}  // namespace jettest
