/*
 * Builds a whole Jet file in memory through one JetPageFile, whose pages take numbers in the order
 * they are added. The order of the calls therefore fixes the layout. Every table writer is made
 * and fed its rows before any catalog row is added, because each catalog row uses a table's
 * definition page as its id. Usage-map rows are placed afterwards through one shared callback. The
 * header is then filled, the pages are encoded if asked, and the file is saved.
 */
#include "support/jet/JetFileWriter.h"

#include <memory>

#include "support/jet/JetBytes.h"
#include "support/jet/JetColumnPlan.h"
#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetHeaderPage.h"
#include "support/jet/JetPageFile.h"
#include "support/jet/JetRowPage.h"
#include "support/jet/JetTableWriter.h"
#include "support/jet/JetTextEncoder.h"
#include "support/jet/JetUsageMap.h"

namespace jettest {

namespace {

// The catalog's own ids: the root of every container, and the containers Access makes.
constexpr std::int64_t kRootId = 0x0f000000;
constexpr std::int64_t kTablesId = 0x0f000001;
constexpr std::int64_t kDatabasesId = 0x0f000002;
constexpr std::int64_t kRelationshipsId = 0x0f000003;
constexpr std::int64_t kTypeTable = 1;
constexpr std::int64_t kTypeContainer = 3;
constexpr std::int64_t kSystemObject = -0x80000000LL;  // the flag 0x80000000 of a system table
constexpr double kCreated = 45292.0;                   // 1 January 2024: files come out the same every time
// Used only when options.encrypted is set. A fixed value keeps encrypted files identical from run
// to run as well.
constexpr std::uint32_t kEncodingKey = 0x4a7d93e5;

// The columns of MSysObjects as Access has them; libmdb reads Id, Name, Type, Flags and
// LvProp from it.
std::vector<JetColumnSource> CatalogColumns() {
  using namespace jettype;
  // CatalogRow fills cells by these positions, so reordering the list breaks it.
  return {{"Id", kLong, 0, false},
          {"ParentId", kLong, 0, false},
          {"Name", kText, 255, false},
          {"Type", kInteger, 0, false},
          {"DateCreate", kDateTime, 0, false},
          {"DateUpdate", kDateTime, 0, false},
          {"Owner", kBinary, 255, false},
          {"Flags", kLong, 0, false},
          {"Database", kMemo, 0, false},
          {"Connect", kMemo, 0, false},
          {"ForeignName", kText, 255, false},
          {"RmtInfoShort", kBinary, 255, false},
          {"RmtInfoLong", kOle, 0, false},
          {"Lv", kOle, 0, false},
          {"LvProp", kOle, 0, false},
          {"LvModule", kOle, 0, false},
          {"LvExtra", kOle, 0, false}};
}

JetRow CatalogRow(std::int64_t id, std::int64_t parent, const std::string& name, std::int64_t type,
                  std::int64_t flags) {
  JetRow row;
  // Cells left unset stay NULL: Owner, Database, Connect and every column from ForeignName on.
  row.cells.resize(CatalogColumns().size());
  row.cells[0] = id;
  row.cells[1] = parent;
  row.cells[2] = name;
  row.cells[3] = type;
  row.cells[4] = JetDate{kCreated};
  row.cells[5] = JetDate{kCreated};
  row.cells[7] = flags;
  return row;
}

std::vector<JetColumnSource> Sources(const JetTableDef& table) {
  std::vector<JetColumnSource> sources;
  for (const JetColumnDef& column : table.columns)
    sources.push_back({column.name, TypeCode(column.type), column.size, column.autoNumber});
  return sources;
}

}  // namespace

JetFileLayout WriteJetFile(const std::string& path, const std::vector<JetTableDef>& tables,
                           const JetFileOptions& options) {
  const JetFormatSpec spec = JetFormatSpec::Of(options.format);
  const bool compress = options.text == JetTextStorage::CompressedWhenPossible;
  JetPageFile file(spec.pageSize);
  JetTextEncoder text(spec, options.codePage);

  // Page 0 is reserved here and filled by WriteHeaderPage only at the end.
  file.Add(0x00);                                                  // 0: the database definition
  // This must be made before any table writer, or the catalog would not land on pages 2 and 3.
  auto maps = std::make_unique<JetRowPage>(file, spec, 0, false);  // 1: the usage maps, the file's own first
  JetTableWriter catalog(file, spec, text, "MSysObjects", CatalogColumns(), compress, true);  // 2 and 3
  std::vector<std::unique_ptr<JetTableWriter>> writers;
  for (const JetTableDef& table : tables) {
    // Rows are added as each writer is made, so a table's data and long-value pages follow its
    // definition before the next table begins.
    writers.push_back(std::make_unique<JetTableWriter>(file, spec, text, table.name, Sources(table), compress, false));
    for (const JetRow& row : table.rows) writers.back()->Add(row);
  }

  // Containers take kRootId as parent. Tables, MSysObjects included, take kTablesId as parent and
  // their definition page as id.
  catalog.Add(CatalogRow(kTablesId, kRootId, "Tables", kTypeContainer, 0));
  catalog.Add(CatalogRow(kDatabasesId, kRootId, "Databases", kTypeContainer, 0));
  catalog.Add(CatalogRow(kRelationshipsId, kRootId, "Relationships", kTypeContainer, 0));
  catalog.Add(CatalogRow(catalog.Definition(), kTablesId, "MSysObjects", kTypeTable, kSystemObject));
  for (const auto& writer : writers)
    catalog.Add(CatalogRow(writer->Definition(), kTablesId, writer->Name(), kTypeTable, 0));

  // The global usage map is row 0 of page 1; it lists no pages (none are free).
  const auto placeMapRow = [&](const std::string& row) {
    // When the current map page has no room, a new row page is appended after everything written
    // so far. The result packs page and row: row 3 of page 1 gives 0x103.
    if (!maps->Fits(row.size())) maps = std::make_unique<JetRowPage>(file, spec, 0, false);
    return PageRow(maps->Number(), maps->Add(row.data(), row.size()));
  };
  placeMapRow(UsageMapRow(file, spec, {}));
  // The catalog's maps are placed before the user tables', so they take the earliest map rows
  // after the global one.
  catalog.Finish(placeMapRow);
  for (const auto& writer : writers) writer->Finish(placeMapRow);

  const std::uint32_t key = options.encrypted ? kEncodingKey : 0;
  // Encoding comes after every page, the header included, is final; a change made to an encoded
  // page afterwards would be stored unencoded.
  WriteHeaderPage(file.Page(0), spec, options.codePage, key);
  if (key != 0) file.Encode(key);
  file.Save(path);

  // Only user tables are reported, in the order given; the catalog's pages are left out.
  JetFileLayout layout;
  layout.pageSize = spec.pageSize;
  layout.pageCount = file.Count();
  for (const auto& writer : writers) {
    JetTableLayout table;
    table.name = writer->Name();
    table.definitionPage = writer->Definition();
    table.dataPages = writer->DataPages();
    table.longValuePages = writer->LongValuePages();
    table.longValueChains = writer->LongValueChains();
    layout.tables.push_back(table);
  }
  return layout;
}

JetTableDef TransactionTable() {
  JetTableDef table;
  table.name = "Tbl_Transaction_PDA";
  // Thirteen columns here plus ten Question_ID and Answer pairs from the loop make thirty-three in
  // all.
  table.columns = {
      {"ID", JetType::Long, 0, true},    {"Route_Id", JetType::Long},       {"Point_Id", JetType::Long},
      {"Trans_Date", JetType::DateTime}, {"Trans_Time", JetType::DateTime}, {"Point_Desc", JetType::Text, 255},
      {"Guard", JetType::Text, 50},      {"Notes", JetType::Memo},          {"Inc", JetType::Text, 255},
      {"Inc1", JetType::Text, 255},      {"Inc2", JetType::Text, 255},      {"Inc3", JetType::Text, 255},
      {"Missed_Point", JetType::Text, 1}};
  for (int n = 1; n <= 10; ++n) {
    table.columns.push_back({"Question_ID" + std::to_string(n), JetType::Long});
    table.columns.push_back({"Answer" + std::to_string(n), JetType::Text, 255});
  }
  return table;
}

JetTableDef QuestionTable() {
  JetTableDef table;
  table.name = "Tbl_Routes_Points_Questions";
  table.columns = {{"Route_ID", JetType::Long},           {"Point_ID", JetType::Long},
                   {"Question_ID", JetType::Long},        {"Seqno", JetType::Long},
                   {"Question", JetType::Text, 255},      {"external_id", JetType::Long},
                   {"external_id_logbook", JetType::Long}};
  return table;
}

}  // namespace jettest
