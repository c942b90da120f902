// The Access file reader against files the tests' Jet writer made: every value back exactly,
// in each format, deleted rows never, moved rows once where they stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "foundation/commonglobals/TempFolder.h"
#include "platform/db/access/MdbFile.h"
#include "support/jet/JetFileWriter.h"

using platform::db::access::MdbColumnKind;
using platform::db::access::MdbError;
using platform::db::access::MdbFile;
using platform::db::access::MdbProblem;
using namespace jettest;

namespace {

using Rows = std::vector<std::vector<core::Value>>;

// Moves each delivered row into the result in the order ReadTable hands them over.
Rows ReadAll(MdbFile& file, const std::string& table) {
  Rows rows;
  file.ReadTable(table, [&](std::vector<core::Value>& row) { rows.push_back(std::move(row)); });
  return rows;
}

// A wanted Null demands IsNull whatever the column type. Otherwise the type picks the expected
// Kind: Byte and Integer both come back as Integer, Currency as Double. A failed ASSERT returns
// only from this function, so the value check for that cell is skipped while the caller goes on.
void ExpectCell(const core::Value& got, const JetCell& want, JetType type, const std::string& where) {
  using Kind = core::Value::Kind;
  SCOPED_TRACE(where);
  if (std::holds_alternative<std::monostate>(want)) {
    EXPECT_TRUE(got.IsNull());
    return;
  }
  switch (type) {
    case JetType::Boolean:
      ASSERT_EQ(got.GetKind(), Kind::Boolean);
      EXPECT_EQ(got.ToBool(), std::get<bool>(want));
      break;
    case JetType::Byte:
    case JetType::Integer:
      ASSERT_EQ(got.GetKind(), Kind::Integer);
      EXPECT_EQ(got.ToLong(), std::get<std::int64_t>(want));
      break;
    case JetType::Long:
      ASSERT_EQ(got.GetKind(), Kind::Long);
      EXPECT_EQ(got.ToLong(), std::get<std::int64_t>(want));
      break;
    case JetType::Currency:
    case JetType::Double:
      ASSERT_EQ(got.GetKind(), Kind::Double);
      EXPECT_EQ(got.ToDouble(), std::get<double>(want));
      break;
    case JetType::Single:
      ASSERT_EQ(got.GetKind(), Kind::Double);
      // Single holds a 32-bit float, so the expected value is rounded through float first. 3.25
      // survives exactly, while -1.5e30 becomes the nearest float.
      EXPECT_EQ(got.ToDouble(), static_cast<double>(static_cast<float>(std::get<double>(want))));
      break;
    case JetType::DateTime:
      ASSERT_EQ(got.GetKind(), Kind::Date);
      EXPECT_EQ(got.ToDate().Serial(), std::get<JetDate>(want).serial);
      break;
    case JetType::Text:
    case JetType::Memo:
      ASSERT_EQ(got.GetKind(), Kind::String);
      EXPECT_EQ(got.ToString(), std::get<std::string>(want));
      break;
  }
}

// The live rows of a table as written, in their order, against what was read.
void ExpectRows(const Rows& got, const JetTableDef& written) {
  // Deleted rows must never appear. Moved rows stay in live, so each one is expected exactly once,
  // at its written position.
  std::vector<const JetRow*> live;
  for (const JetRow& row : written.rows)
    if (row.placement != JetRowPlacement::Deleted) live.push_back(&row);
  // The counts must match before rows are indexed, otherwise got[r] could be read out of range.
  ASSERT_EQ(got.size(), live.size()) << written.name;
  for (std::size_t r = 0; r < live.size(); ++r) {
    ASSERT_EQ(got[r].size(), written.columns.size());
    for (std::size_t c = 0; c < written.columns.size(); ++c) {
      ExpectCell(got[r][c], live[r]->cells[c], written.columns[c].type,
                 written.name + " row " + std::to_string(r) + " column " + written.columns[c].name);
    }
  }
}

// A format to write and the texts it can hold.
struct Format {
  // name labels the test; formatName must equal what FormatName() reports.
  const char* name;
  JetFileOptions options;
  const char* formatName;          // what the reader calls it
  std::vector<std::string> texts;  // short texts, the first the longest
  std::string memoLine;            // repeated into a Memo of more than 20 000 characters
};

// gtest calls this to print a Format parameter, so failures show its name instead of raw bytes.
void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

// These texts include characters beyond the basic plane and end with an empty text. Only the Jet 4
// and ACE formats use them; the Jet 3 formats use texts from their own code page.
const std::vector<std::string> kUnicodeTexts = {
    "Kühlwasser Rücklauf 😀 泵入口压力 𝄞", "Jürgen Groß", "李雷", "Ελληνικά", "😀", "plain ascii", ""};

// Three formats differ in text storage or version, and two Jet 3 formats differ only in code page
// (1252 and 1251). Two entries share the format name "Jet 4".
std::vector<Format> Formats() {
  auto options = [](JetFormat format, JetTextStorage text, std::uint16_t codePage) {
    JetFileOptions o;
    o.format = format;
    o.text = text;
    o.codePage = codePage;
    return o;
  };
  return {
      {"Jet4Compressed", options(JetFormat::Jet4, JetTextStorage::CompressedWhenPossible, 1252), "Jet 4", kUnicodeTexts,
       "Zeile: Füllstand 😀 ok, 中文 ✓\n"},
      {"Jet4Utf16", options(JetFormat::Jet4, JetTextStorage::Utf16Always, 1252), "Jet 4", kUnicodeTexts,
       "Zeile: Füllstand 😀 ok, 中文 ✓\n"},
      {"Ace12", options(JetFormat::Ace12, JetTextStorage::CompressedWhenPossible, 1252), "ACE 12", kUnicodeTexts,
       "Zeile: Füllstand 😀 ok, 中文 ✓\n"},
      {"Jet3Western",
       options(JetFormat::Jet3, JetTextStorage::CompressedWhenPossible, 1252),
       "Jet 3",
       {"Kühlwasser Rücklauf € ½", "Jürgen Groß", "Zoë", "Ærø", "ß", "plain ascii", ""},
       "Zeile: Füllstand ok €\n"},
      {"Jet3Cyrillic",
       options(JetFormat::Jet3, JetTextStorage::CompressedWhenPossible, 1251),
       "Jet 3",
       {"Давление на входе насоса", "Иван", "Ёж", "щ", "№", "plain ascii", ""},
       "Строка: уровень в норме\n"},
  };
}

// Repeats the line until the string holds at least 24000 bytes. size() counts UTF-8 bytes, so
// there are fewer characters than that when a line holds multi-byte ones. The last line is always
// whole.
std::string LongMemo(const std::string& line) {
  std::string memo;
  while (memo.size() < 24000) memo += line;
  return memo;
}

// Rows of the DeraRed answers table with every column filled from the format's texts, NULLs
// in turn, one Memo of more than 20 000 characters and Memos of each storage.
JetTableDef Transactions(const Format& format, int count) {
  JetTableDef table = TransactionTable();
  const std::vector<std::string>& texts = format.texts;
  for (int i = 1; i <= count; ++i) {
    JetRow row;
    for (const JetColumnDef& c : table.columns) {
      // The text is chosen by i modulo the list size. With seven texts, row 7 gets texts[0] and
      // row 6 the empty text.
      const std::string& text = texts[i % texts.size()];
      if (c.name == "ID") {
        row.cells.push_back(std::int64_t{i});
      } else if (c.type == JetType::Long) {
        // Every fifth row is Null. Otherwise the value is i*37 % 100000 - 50000, so i=1 gives
        // -49963; up to 1500 rows the values stay between -49963 and 5500.
        row.cells.push_back(i % 5 == 0 ? JetCell{} : JetCell{std::int64_t{i * 37 % 100000 - 50000}});
      } else if (c.name == "Trans_Date") {
        // Every ninth row is Null; otherwise the date serial is 45300 plus the row number.
        row.cells.push_back(i % 9 == 0 ? JetCell{} : JetCell{JetDate{45300.0 + i}});
      } else if (c.name == "Trans_Time") {
        // The time is a fraction of a day, so i=720 gives 0.5 and i=1440 wraps to 0.
        row.cells.push_back(JetDate{(i % 1440) / 1440.0});
      } else if (c.name == "Missed_Point") {
        row.cells.push_back(std::string(i % 2 == 0 ? "N" : "Y"));
      } else if (c.name == "Notes") {
        const JetCell notes[] = {JetCell{}, JetCell{text}, JetCell{LongMemo(format.memoLine).substr(0, 1500)},
                                 JetCell{std::string()}};
        // Row 3 takes the full long Memo. Other rows cycle by i%4 through Null, the row's text, a
        // 1500-byte Memo and an empty text; row 3 would otherwise have drawn the empty text.
        row.cells.push_back(i == 3 ? JetCell{LongMemo(format.memoLine)} : notes[i % 4]);
      } else {
        // A cell is Null when i%7 equals its column name's length %7, so different columns are
        // Null in different rows.
        row.cells.push_back(static_cast<std::size_t>(i) % 7 == c.name.size() % 7 ? JetCell{} : JetCell{text});
      }
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

JetTableDef Questions() {
  JetTableDef table = QuestionTable();
  for (int i = 1; i <= 40; ++i) {
    // Cells are given in column order. The sixth cell is 0, not Null, when i%6 is 0, and the last
    // cell is Null on even rows.
    table.rows.push_back({{std::int64_t{i % 4}, std::int64_t{1000 + i}, std::int64_t{i}, std::int64_t{i % 3},
                           std::string("Question ") + std::to_string(i), std::int64_t{i % 6 == 0 ? 0 : 500 + i},
                           i % 2 == 0 ? JetCell{} : JetCell{std::int64_t{70 + i}}}});
  }
  return table;
}

// A table of every kind the writer stores, with the edges of each range.
JetTableDef EveryKind(const Format& format) {
  JetTableDef table;
  table.name = "Every_Kind";
  table.columns = {{"Number", JetType::Long, 0, true}, {"Flag", JetType::Boolean}, {"Small", JetType::Byte},
                   {"Whole", JetType::Integer},        {"Big", JetType::Long},     {"Money", JetType::Currency},
                   {"Real", JetType::Single},          {"Exact", JetType::Double}, {"When", JetType::DateTime},
                   {"Word", JetType::Text, 40},        {"Story", JetType::Memo}};
  const std::string& text = format.texts[0];
  // Row 1 holds each range's low edge and row 2 its high edge. The Long minimum is written as
  // -2147483647 - 1 because 2147483648 does not fit an int literal. Row 3 leaves every cell but
  // Number Null.
  table.rows = {
      {{std::int64_t{1}, true, std::int64_t{0}, std::int64_t{-32768}, std::int64_t{-2147483647 - 1}, -92233720368.5477,
        -1.5e30, -1e-300, JetDate{-693593.5}, text, text}},
      {{std::int64_t{2}, false, std::int64_t{255}, std::int64_t{32767}, std::int64_t{2147483647}, 12345.6789, 3.25,
        2.0 / 3.0, JetDate{2958465.999988426}, std::string(), std::string()}},
      {{std::int64_t{3}, false, JetCell{}, JetCell{}, JetCell{}, JetCell{}, JetCell{}, JetCell{}, JetCell{}, JetCell{},
        JetCell{}}},
  };
  return table;
}

class MdbFileFormats : public ::testing::TestWithParam<Format> {
 protected:
  // Keeps the layout in layout_ so the tests can check page counts after writing.
  std::string Write(const std::vector<JetTableDef>& tables) {
    const std::string path = (dir_.Path() / "derared.mdb").string();
    layout_ = WriteJetFile(path, tables, GetParam().options);
    return path;
  }

  TempFolder dir_;
  JetFileLayout layout_;
};

}  // namespace

TEST_P(MdbFileFormats, TheDeraRedTablesAndEveryKindReadBackExactly) {
  const JetTableDef transactions = Transactions(GetParam(), 60);
  const JetTableDef questions = Questions();
  const JetTableDef kinds = EveryKind(GetParam());
  MdbFile file(Write({transactions, questions, kinds}));
  // The long Memo really lies over several pages.
  ASSERT_FALSE(layout_.tables[0].longValueChains.empty());
  ASSERT_GE(layout_.tables[0].longValuePages.size(), 3u);

  EXPECT_EQ(file.FormatName(), GetParam().formatName);
  // The names must come back in the order the tables were written.
  EXPECT_EQ(file.TableNames(), (std::vector<std::string>{transactions.name, questions.name, kinds.name}));
  ExpectRows(ReadAll(file, transactions.name), transactions);
  ExpectRows(ReadAll(file, questions.name), questions);
  ExpectRows(ReadAll(file, kinds.name), kinds);
}

TEST_P(MdbFileFormats, DeletedRowsAreNeverReadAndMovedRowsOnceWhereTheyStand) {
  JetTableDef transactions = Transactions(GetParam(), 1500);
  for (std::size_t i = 0; i < transactions.rows.size(); ++i) {
    // A row can match both rules. For i=37, 37%7 is 2 and 37%11 is 4, and Moved is assigned last,
    // so that row ends up Moved.
    if (i % 7 == 2) transactions.rows[i].placement = JetRowPlacement::Deleted;
    if (i % 11 == 4) transactions.rows[i].placement = JetRowPlacement::Moved;
  }
  // The first and last rows are set too, so placements at both ends of the table are covered.
  transactions.rows.front().placement = JetRowPlacement::Moved;
  transactions.rows.back().placement = JetRowPlacement::Deleted;
  MdbFile file(Write({transactions}));
  ASSERT_GE(layout_.tables[0].dataPages.size(), 3u);

  ExpectRows(ReadAll(file, transactions.name), transactions);
}

// Test names come from Format::name.
INSTANTIATE_TEST_SUITE_P(Formats, MdbFileFormats, ::testing::ValuesIn(Formats()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MdbFileCatalog, ColumnsAndTablesAreTheWrittenOnesFoundIgnoringCase) {
  TempFolder dir;
  const std::string path = (dir.Path() / "derared.accdb").string();
  JetFileOptions options;
  options.format = JetFormat::Ace12;
  WriteJetFile(path, {TransactionTable(), QuestionTable()}, options);
  MdbFile file(path);

  const JetTableDef written = TransactionTable();
  // The table is asked for in lower case and found anyway.
  const auto columns = file.Columns("tbl_transaction_pda");
  ASSERT_EQ(columns.size(), written.columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    SCOPED_TRACE(written.columns[c].name);
    EXPECT_EQ(columns[c].name, written.columns[c].name);
    EXPECT_EQ(columns[c].autoNumber, written.columns[c].autoNumber);
    // Maps each writer type to the kind the reader must report; any type not listed expects Text.
    // size is compared only for Text columns.
    const MdbColumnKind kind = written.columns[c].type == JetType::Long       ? MdbColumnKind::Long
                               : written.columns[c].type == JetType::DateTime ? MdbColumnKind::DateTime
                               : written.columns[c].type == JetType::Memo     ? MdbColumnKind::Memo
                                                                              : MdbColumnKind::Text;
    EXPECT_EQ(columns[c].kind, kind);
    if (kind == MdbColumnKind::Text) {
      EXPECT_EQ(columns[c].size, written.columns[c].size);
    }
  }
  // The questions table was written with no rows, so reading it, by an upper-case name, must yield
  // nothing.
  EXPECT_TRUE(ReadAll(file, "TBL_ROUTES_POINTS_QUESTIONS").empty());

  // Each name must fail with NoTable, including the catalog table MSysObjects and the empty name,
  // and the message must carry the file's path.
  for (const char* missing : {"Tbl_Transaction", "MSysObjects", ""}) {
    SCOPED_TRACE(missing);
    try {
      file.ReadTable(missing, [](std::vector<core::Value>&) {});
      ADD_FAILURE() << "read a table the file does not have";
    } catch (const MdbError& e) {
      EXPECT_EQ(e.Problem(), MdbProblem::NoTable);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_THROW(file.Columns(missing), MdbError);
  }
}

TEST(MdbFileStamp, TheStampIsTheFileAsOpenedAndChangesWithIt) {
  TempFolder dir;
  const std::string path = (dir.Path() / "derared.mdb").string();
  WriteJetFile(path, {TransactionTable()});
  MdbFile file(path);
  // On an unchanged file the stamp taken on opening equals a fresh StampOf, and its size is the
  // file's byte count.
  EXPECT_EQ(file.Stamp(), MdbFile::StampOf(path));
  EXPECT_EQ(file.Stamp().size, static_cast<std::int64_t>(std::filesystem::file_size(path)));

  // Appending four bytes changes the file, so the stamp kept from opening must now differ.
  std::ofstream(path, std::ios::app) << "more";
  EXPECT_NE(file.Stamp(), MdbFile::StampOf(path));
  // A path that does not exist reports Missing, and a drive-letter path reports WindowsPath
  // instead.
  const std::pair<std::string, MdbProblem> gone[] = {{(dir.Path() / "gone.mdb").string(), MdbProblem::Missing},
                                                     {R"(e:\derared\gone.mdb)", MdbProblem::WindowsPath}};
  for (const auto& [path, problem] : gone) {
    try {
      MdbFile::StampOf(path);
      ADD_FAILURE() << "a stamp of nothing at " << path;
    } catch (const MdbError& e) {
      EXPECT_EQ(e.Problem(), problem) << e.what();
    }
  }
}
