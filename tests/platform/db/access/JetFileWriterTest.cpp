// The tests' Jet file writer, checked against mdbtools: what mdb-export reads from a written
// file must be exactly the rows that were written.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/Date.h"
#include "platform/xml/FileTestKit.h"
#include "support/jet/JetFileWriter.h"

namespace {

using namespace jettest;

constexpr const char* kMissing = "mdbtools is not installed (scripts/deps.sh installs it)";

bool MdbToolsInstalled() {
  return std::system("command -v mdb-export >/dev/null 2>&1 && command -v mdb-ver >/dev/null 2>&1") == 0;
}

// What command writes on standard output and standard error together: a complaint of
// libmdb's on standard error then fails the comparison too.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string Export(const std::string& file, const std::string& table, const std::string& environment = "") {
  return Output(environment + " mdb-export -0 NULL -T '%Y-%m-%d %H:%M:%S' '" + file + "' " + table);
}

// The line mdb-export writes for a row: NULL for no value, text and dates in double
// quotes (a quote doubled), a Boolean as 1 or 0, Currency with four decimals, other numbers
// as they are.
std::string Line(const JetTableDef& table, const JetRow& row) {
  std::string line;
  for (std::size_t n = 0; n < row.cells.size(); ++n) {
    if (n > 0) line += ',';
    const JetCell& cell = row.cells[n];
    char number[64];
    if (const auto* flag = std::get_if<bool>(&cell)) {
      line += *flag ? "1" : "0";
    } else if (std::holds_alternative<std::monostate>(cell)) {
      line += "NULL";
    } else if (table.columns[n].type == JetType::Currency) {
      const auto* whole = std::get_if<std::int64_t>(&cell);
      std::snprintf(number, sizeof number, "%.4f", whole ? static_cast<double>(*whole) : std::get<double>(cell));
      line += number;
    } else if (const auto* whole = std::get_if<std::int64_t>(&cell)) {
      line += std::to_string(*whole);
    } else if (const auto* real = std::get_if<double>(&cell)) {
      std::snprintf(number, sizeof number, "%g", *real);
      line += number;
    } else if (const auto* date = std::get_if<JetDate>(&cell)) {
      line += '"' + core::Format(core::Date(date->serial), "yyyy-mm-dd HH:nn:ss") + '"';  // as -T asks
    } else {
      line += '"';
      for (char c : std::get<std::string>(cell)) line += c == '"' ? std::string("\"\"") : std::string(1, c);
      line += '"';
    }
  }
  return line + '\n';
}

std::string Header(const JetTableDef& table) {
  std::string header;
  for (const JetColumnDef& column : table.columns) header += (header.empty() ? "" : ",") + column.name;
  return header + '\n';
}

// What a correct reader and libmdb 1.0 both read from a table: its normal rows in order
// and no row twice. libmdb takes the deleted flag for the overflow flag and the other way
// round, so it also shows deleted rows, and shows a moved row where it lives now (after
// the others) rather than where it was; which of the two a reader did is not asked here.
void ExpectRows(const JetTableDef& table, const std::string& exported) {
  std::set<std::string> deleted;
  std::multiset<std::string> moved;
  std::string normal = Header(table);
  for (const JetRow& row : table.rows) {
    if (row.placement == JetRowPlacement::Normal) normal += Line(table, row);
    if (row.placement == JetRowPlacement::Deleted) deleted.insert(Line(table, row));
    if (row.placement == JetRowPlacement::Moved) moved.insert(Line(table, row));
  }
  std::string rest;
  std::size_t at = 0;
  while (at < exported.size()) {
    const std::size_t end = exported.find('\n', at);
    const std::string line = exported.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? exported.size() : end + 1;
    if (deleted.erase(line) > 0) continue;
    if (const auto it = moved.find(line); it != moved.end()) {
      moved.erase(it);
      continue;
    }
    rest += line;
  }
  EXPECT_EQ(rest, normal) << table.name;
  EXPECT_TRUE(moved.empty()) << table.name << ": a moved row was not read";
}

std::string Repeated(const std::string& piece, std::size_t atLeast) {
  std::string text;
  while (text.size() < atLeast) text += piece + std::to_string(text.size()) + ' ';
  return text;
}

JetCell Maybe(bool present, JetCell cell) { return present ? cell : JetCell{}; }

// Transactions with NULLs in most columns, text stored compressed, in two-byte runs and
// not compressible at all (a character whose low byte is 0), quotes and commas, the
// longest text of a column, Memos in the row, on one long-value page and over several,
// rows over dozens of data pages, some deleted and some moved.
JetTableDef Transactions() {
  const std::vector<std::string> places = {"Pump house",          "Café terrace",       "Zürich – Привет",
                                           "Ωmega gate",          "一号泵房",           "x",
                                           "say \"hi\", then go", std::string(255, 'A')};
  JetTableDef table = TransactionTable();
  for (std::int64_t id = 1; id <= 1500; ++id) {
    JetRow row;
    row.cells.resize(table.columns.size());
    row.cells[0] = id;
    row.cells[1] = Maybe(id % 5 != 0, id % 9);
    row.cells[2] = id % 40;
    row.cells[3] = Maybe(id % 13 != 0, JetDate{45292.0 + static_cast<double>(id / 100)});
    row.cells[4] = JetDate{static_cast<double>(id * 37 % 86400) / 86400.0};
    row.cells[5] = places[id % places.size()];
    row.cells[6] = Maybe(id % 7 != 0, id % 10 == 1 ? "Øystein Ångström" : "guard " + std::to_string(id % 4));
    if (id % 50 == 0) row.cells[7] = "short note " + std::to_string(id);
    if (id == 100) row.cells[7] = Repeated("plain ", 2000);          // one long-value page
    if (id == 200) row.cells[7] = Repeated("Größe – 測定 ", 32000);  // several pages, over 21 000 characters
    if (id == 300) row.cells[7] = Repeated("über ", 1000);           // compressed, one page
    row.cells[8] = Maybe(id % 3 == 0, "inc " + std::to_string(id));
    row.cells[11] = Maybe(id % 17 == 0, places[(id + 3) % places.size()]);
    row.cells[12] = id % 11 == 0 ? "Y" : "N";
    for (int q = 0; q < 3; ++q) {
      row.cells[13 + 2 * q] = static_cast<std::int64_t>(q + 1);
      row.cells[14 + 2 * q] = Maybe(q != 2 || id % 4 != 0, std::to_string(id * (q + 1)) + ".5");
    }
    if (id % 97 == 0) row.placement = JetRowPlacement::Deleted;
    if (id % 89 == 0) row.placement = JetRowPlacement::Moved;
    table.rows.push_back(row);
  }
  return table;
}

JetTableDef Questions() {
  JetTableDef table = QuestionTable();
  for (std::int64_t point = 0; point < 40; ++point) {
    for (std::int64_t question = 1; question <= 3; ++question) {
      JetRow row;
      row.cells = {point % 9,
                   point,
                   question,
                   question,
                   "Druck " + std::to_string(question) + " (bar) – давление",
                   point % 10 == 0 ? 0 : point * 10 + question,
                   Maybe(point % 10 == 0, 7)};
      table.rows.push_back(row);
    }
  }
  return table;
}

TEST(JetFileWriterTest, DeraRedTablesReadBackByMdbExportExactly) {
  if (!MdbToolsInstalled()) GTEST_SKIP() << kMissing;
  TestFolder folder("jet-derared");
  const std::vector<JetTableDef> tables = {Transactions(), Questions()};
  for (JetTextStorage storage : {JetTextStorage::CompressedWhenPossible, JetTextStorage::Utf16Always}) {
    SCOPED_TRACE(storage == JetTextStorage::Utf16Always ? "UTF-16 always" : "compressed when possible");
    const std::string file = folder.File("derared.mdb");
    JetFileOptions options;
    options.text = storage;
    const JetFileLayout layout = WriteJetFile(file, tables, options);

    ASSERT_EQ(layout.tables.size(), 2u);
    EXPECT_GT(layout.tables[0].dataPages.size(), 20u);
    EXPECT_EQ(layout.tables[0].longValueChains.size(), 1u);
    EXPECT_EQ(Output("mdb-tables -1 '" + file + "'"), "Tbl_Transaction_PDA\nTbl_Routes_Points_Questions\n");
    ExpectRows(tables[0], Export(file, "Tbl_Transaction_PDA"));
    ExpectRows(tables[1], Export(file, "Tbl_Routes_Points_Questions"));
  }
}

// Each format and the encoded mark, with every column type, text in the format's own forms,
// a Memo over several of the format's pages and rows of every length around 256 bytes;
// mdb-ver names the format.
TEST(JetFileWriterTest, EachFormatIsReadWithItsVersion) {
  if (!MdbToolsInstalled()) GTEST_SKIP() << kMissing;
  struct Case {
    const char* name;
    JetFormat format;
    bool encrypted;
    std::uint16_t codePage;
    std::string text;
    const char* version;
  };
  const std::vector<Case> cases = {
      {"Jet 3", JetFormat::Jet3, false, 1252, "Café Zürich", "JET3"},
      {"Jet 3 code page 1251", JetFormat::Jet3, false, 1251, "Привет, мир", "JET3"},
      {"Jet 3 encoded", JetFormat::Jet3, true, 1252, "Ærø", "JET3"},
      {"Jet 4", JetFormat::Jet4, false, 1252, "Café 一 Привет", "JET4"},
      {"Jet 4 encoded", JetFormat::Jet4, true, 1252, "Café 一 Привет", "JET4"},
      {"ACE 12", JetFormat::Ace12, false, 1252, "Café 一 Привет", "ACE12"},
      {"ACE 12 encoded", JetFormat::Ace12, true, 1252, "Café 一 Привет", "ACE12"},
  };
  TestFolder folder("jet-formats");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JetTableDef table;
    table.name = "Notes";
    table.columns = {{"ID", JetType::Long, 0, true}, {"Name", JetType::Text, 255}, {"Note", JetType::Memo},
                     {"Taken", JetType::DateTime},   {"Done", JetType::Boolean},   {"Level", JetType::Byte},
                     {"Delta", JetType::Integer},    {"Price", JetType::Currency}, {"Ratio", JetType::Single},
                     {"Weight", JetType::Double}};
    const JetCell none;
    table.rows.push_back({{std::int64_t{1}, c.text, Repeated(c.text + " ", 9000), JetDate{45300.25}, true,
                           std::int64_t{255}, std::int64_t{-32768}, 12.3456, 1.5, -2.25}});
    table.rows.push_back({{std::int64_t{2}, none, c.text, JetDate{0.5}, false, none, none, none, none, none}});
    // Rows around 256 bytes: in Jet 3 their offsets need a jump table, some with a filler entry.
    for (std::int64_t length = 225; length <= 255; ++length)
      table.rows.push_back({{length, std::string(static_cast<std::size_t>(length), 'w'), "m", JetDate{1.0},
                             length % 2 == 0, length, -length, std::int64_t{3}, 0.5, 1234.5}});
    JetFileOptions options;
    options.format = c.format;
    options.encrypted = c.encrypted;
    options.codePage = c.codePage;
    const std::string file = folder.File("notes.mdb");
    const JetFileLayout layout = WriteJetFile(file, {table}, options);

    EXPECT_EQ(layout.pageSize, c.format == JetFormat::Jet3 ? 2048u : 4096u);
    EXPECT_EQ(Output("mdb-ver '" + file + "'"), std::string(c.version) + "\n");
    const std::string charset = "MDB_JET3_CHARSET=CP" + std::to_string(c.codePage);
    ExpectRows(table, Export(file, "Notes", charset));
  }
}

}  // namespace
