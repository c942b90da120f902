/*
 * Builds a table definition as one byte string and spreads it over linked pages. Definition starts
 * with 8 placeholder bytes so its offsets match a page's. It writes the header block, the column
 * entries, the names and the long-value maps, then backfills the total length.
 * WriteTableDefinition copies everything after the 8 bytes and writes each page's own header
 * itself.
 */
#include "support/jet/JetTableDefinition.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/jet/JetBytes.h"

namespace jettest {

namespace {

constexpr std::uint16_t kSortGeneral = 0x0409;
constexpr std::uint8_t kFlagFixed = 0x01;
constexpr std::uint8_t kFlagUpdatable = 0x02;
constexpr std::uint8_t kFlagAutoNumber = 0x04;

std::uint8_t Flags(const JetColumnPlan& column) {
  // Every column is marked updatable; the fixed and auto-number bits are added on top.
  std::uint8_t flags = kFlagUpdatable;
  if (column.fixed) flags |= kFlagFixed;
  if (column.autoNumber) flags |= kFlagAutoNumber;
  return flags;
}

bool Textual(const JetColumnPlan& column) { return column.type == jettype::kText || column.type == jettype::kMemo; }

// Appends 25 bytes, Jet 4's column entry size.
void AppendColumn4(std::string& s, const JetColumnPlan& column) {
  AppendU8(s, column.type);
  AppendU32(s, 0);
  AppendU16(s, column.number);
  AppendU16(s, column.fixed ? 0 : column.varIndex);
  AppendU16(s, column.number);
  AppendU16(s, Textual(column) ? kSortGeneral : 0);
  AppendU16(s, 0);
  AppendU8(s, Flags(column));
  AppendU8(s, column.compressed ? 0x01 : 0x00);
  AppendU32(s, 0);
  AppendU16(s, column.fixed ? column.fixedOffset : 0);
  AppendU16(s, column.length);
}

// Appends 18 bytes, Jet 3's column entry size; unlike the Jet 4 entry, it stores the code page on
// text columns.
void AppendColumn3(std::string& s, const JetColumnPlan& column, std::uint16_t codePage) {
  AppendU8(s, column.type);
  AppendU16(s, column.number);
  AppendU16(s, column.fixed ? 0 : column.varIndex);
  AppendU16(s, column.number);
  AppendU16(s, Textual(column) ? kSortGeneral : 0);
  AppendU16(s, Textual(column) ? codePage : 0);
  AppendU16(s, 0);
  AppendU8(s, Flags(column));
  AppendU16(s, column.fixed ? column.fixedOffset : 0);
  AppendU16(s, column.length);
}

std::string Definition(const JetFormatSpec& spec, JetTextEncoder& names, const std::vector<JetColumnPlan>& columns,
                       const JetTableFacts& facts, std::uint16_t codePage) {
  const auto count = static_cast<std::uint32_t>(columns.size());
  const auto variable = static_cast<std::uint32_t>(
      std::count_if(columns.begin(), columns.end(), [](const JetColumnPlan& c) { return !c.fixed; }));
  std::string s(8, '\0');  // the page header, filled per page
  AppendU32(s, 0);         // the definition's length, filled below
  // Jet 4 adds a second four-byte word here and a 16-byte block below, which is why its columns
  // begin at 63 and Jet 3's at 43.
  if (!spec.Jet3()) AppendU32(s, 0);
  AppendU32(s, facts.rows);
  AppendU32(s, facts.nextAutoNumber);
  if (!spec.Jet3()) {
    AppendU32(s, facts.nextAutoNumber != 0 ? 1 : 0);  // the auto-number flag, then three unknown bytes
    AppendU32(s, 0);
    s.append(8, '\0');
  }
  AppendU8(s, facts.system ? 0x53 : 0x4e);
  AppendU16(s, count);
  AppendU16(s, variable);
  AppendU16(s, count);
  AppendU32(s, 0);  // logical indexes
  AppendU32(s, 0);  // index entries
  AppendU32(s, facts.usedMap);
  AppendU32(s, facts.freeMap);
  // Guards the sums: Jet 4 is 8 + 8 + 8 + 16 + 23 = 63, and Jet 3 is 8 + 4 + 8 + 23 = 43.
  if (s.size() != spec.tdefColumnsStart) throw std::logic_error("table definition header of the wrong size");
  for (const JetColumnPlan& column : columns) {
    if (spec.Jet3())
      AppendColumn3(s, column, codePage);
    else
      AppendColumn4(s, column);
  }
  for (const JetColumnPlan& column : columns) {
    const std::string name = names.EncodeName(column.name);
    if (spec.Jet3()) {
      // Jet 3 prefixes each name with a single length byte, hence the 255-byte limit; Jet 4 uses
      // two bytes.
      if (name.size() > 255) throw std::runtime_error("column name too long: " + column.name);
      AppendU8(s, static_cast<std::uint32_t>(name.size()));
    } else {
      AppendU16(s, static_cast<std::uint32_t>(name.size()));
    }
    s += name;
  }
  for (const JetColumnMaps& maps : facts.longValueMaps) {
    AppendU16(s, maps.column);
    AppendU32(s, maps.used);
    AppendU32(s, maps.free);
  }
  AppendU16(s, 0xffff);
  // The length counts the 8 placeholder bytes too, since it is the string's full size.
  PutU32(Bytes(s) + 8, static_cast<std::uint32_t>(s.size()));
  return s;
}

}  // namespace

void WriteTableDefinition(JetPageFile& file, const JetFormatSpec& spec, JetTextEncoder& names, std::uint32_t page,
                          const std::vector<JetColumnPlan>& columns, const JetTableFacts& facts) {
  const std::string s = Definition(spec, names, columns, facts, names.CodePage());
  std::size_t at = 8;
  std::uint32_t current = page;
  while (true) {
    // Example: a Jet 4 definition string of 5000 bytes puts 4088 bytes after the first page's
    // header and the remaining 904 on a second page.
    const std::size_t take = std::min<std::size_t>(spec.pageSize - 8, s.size() - at);
    std::uint8_t* bytes = file.Page(current);
    bytes[0] = 0x02;
    bytes[1] = 0x01;
    if (spec.Jet3())
      std::memcpy(bytes + 2, "VC", 2);
    else
      PutU16(bytes + 2, static_cast<std::uint32_t>(spec.pageSize - 8 - take));
    std::memcpy(bytes + 8, s.data() + at, take);
    at += take;
    if (at == s.size()) break;
    // Only a page that is not the last gets a next-page link; the last page's link field is not
    // written.
    const std::uint32_t next = file.Add(0x02);
    PutU32(file.Page(current) + 4, next);
    current = next;
  }
}

}  // namespace jettest
