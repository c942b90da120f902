// A file caught mid-write: each fault a reader of a changing file meets is reported as
// Damaged, naming the table and the page, and never read over in silence, nor printed.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/commonglobals/TempFolder.h"
#include "platform/db/access/MdbFile.h"
#include "support/jet/JetFileWriter.h"

using platform::db::access::MdbError;
using platform::db::access::MdbFile;
using platform::db::access::MdbProblem;
using namespace jettest;

namespace {

// One way to damage a freshly written file: make alters the file at path in place, page computes
// from the same layout the page number the resulting error must name, and says is a piece of text
// the message must contain.
struct Damage {
  const char* name;
  std::function<void(const std::string& path, const JetFileLayout& layout, const JetTableLayout& table)> make;
  std::function<std::uint32_t(const JetFileLayout& layout, const JetTableLayout& table)> page;  // the page named
  const char* says;
  bool orLater = false;  // a page after it may be named instead (all beyond the end of a cut file)
};

// The page a message names ("... at page 12: ...").
std::uint32_t NamedPage(const std::string& message) {
  // Finds the first " at page " and parses what follows it; the 9 skips exactly that phrase, and
  // stoul stops at the first non-digit, so "... at page 12: torn" yields 12. A message without the
  // phrase yields 0.
  const std::size_t at = message.find(" at page ");
  return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(message.substr(at + 9)));
}

// The long-value cases take their page as the chain's first entry shifted right by 8 bits, so an
// entry 0x1203 names page 0x12. Each case uses the same layout field both to cause the damage and
// to predict the page.
std::vector<Damage> Damages() {
  return {
      {"TornDataPage", [](auto& path, auto& layout, auto& t) { TearPage(path, t.dataPages[1], layout.pageSize); },
       [](auto&, auto& t) { return t.dataPages[1]; }, "no data page of this table"},
      {"DataPageOfAnotherTable",
       [](auto& path, auto& layout, auto& t) { SetPageOwner(path, t.dataPages.back(), 2, layout.pageSize); },
       [](auto&, auto& t) { return t.dataPages.back(); }, "owner page 2"},
      {"RowOutsideItsPage",
       [](auto& path, auto& layout, auto& t) { SetRowOffset(path, t.dataPages[0], 0, 4, layout.pageSize); },
       [](auto&, auto& t) { return t.dataPages[0]; }, "row 0 does not fit its page"},
      {"RowBeyondThePage",
       [](auto& path, auto& layout, auto& t) {
         // Points row 1 eight bytes past the end of its page, for example at offset 4104 when the
         // page size is 4096.
         SetRowOffset(path, t.dataPages[0], 1, static_cast<std::uint16_t>(layout.pageSize + 8), layout.pageSize);
       },
       [](auto&, auto& t) { return t.dataPages[0]; }, "does not fit its page"},
      {"BrokenLongValueChain", [](auto& path, auto& layout, auto& t) { BreakLongValueChain(path, layout, t.name); },
       [](auto&, auto& t) { return t.longValueChains.front() >> 8; }, "ends after"},
      {"TornLongValuePage",
       [](auto& path, auto& layout, auto& t) { TearPage(path, t.longValueChains.front() >> 8, layout.pageSize); },
       [](auto&, auto& t) { return t.longValueChains.front() >> 8; }, "no long-value page"},
      {"TornTableDefinition",
       [](auto& path, auto& layout, auto& t) { TearPage(path, t.definitionPage, layout.pageSize); },
       [](auto&, auto& t) { return t.definitionPage; }, "table definition"},
      {"FileEndsInsideTheLastDataPage",
       [](auto& path, auto& layout, auto& t) {
         // Keeps every page before the last data page plus the first 100 bytes of that page. With
         // a page size of 4096 and a last data page of 10, the file ends at byte 41060.
         TruncateFile(path, static_cast<std::uint64_t>(t.dataPages.back()) * layout.pageSize + 100);
       },
       [](auto&, auto& t) { return t.dataPages.back(); }, "the file ends before the page does", true},
  };
}

// Parameterised by the Jet format. Each test writes into its own TempFolder.
class MdbDamage : public ::testing::TestWithParam<JetFormat> {
 protected:
  // A file whose answers table spans several data pages, with a Memo over several pages near
  // its end (so every damage lies ahead of a row still to read).
  std::string Write(JetFileLayout& layout) {
    // Cells are set by position and assume TransactionTable's column order: index 0 is the ID, and
    // indexes 5 and 7 are texts. Every other cell keeps its default value.
    JetTableDef table = TransactionTable();
    for (int i = 1; i <= 400; ++i) {
      JetRow row;
      row.cells.resize(table.columns.size());
      row.cells[0] = std::int64_t{i};
      row.cells[5] = std::string("Point ") + std::to_string(i);
      // Only row 390 carries the 9000-character Memo, so rows 391 to 400 still follow it when the
      // reader meets any of the damages.
      row.cells[7] = i == 390 ? std::string(9000, 'm') : std::string("note");
      table.rows.push_back(std::move(row));
    }
    JetFileOptions options;
    options.format = GetParam();
    const std::string path = (dir_.Path() / "derared.mdb").string();
    // The answers table is written first, which is why the tests take layout.tables[0].
    // WriteJetFile reports the pages the damages aim at through layout.
    layout = WriteJetFile(path, {table, QuestionTable()}, options);
    return path;
  }

  // The loop writes the same file name again for each damage, so every damage starts from an
  // undamaged file.
  TempFolder dir_;
};

}  // namespace

TEST_P(MdbDamage, EachFaultIsDamagedNamingTableAndPage) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.name);
    JetFileLayout layout;
    // The file is rewritten for each case because make changes it in place.
    const std::string path = Write(layout);
    const JetTableLayout& table = layout.tables[0];
    // These asserts guard the indexes the cases use: dataPages[1], dataPages.back() and
    // longValueChains.front().
    ASSERT_GE(table.dataPages.size(), 3u);
    ASSERT_FALSE(table.longValueChains.empty());
    damage.make(path, layout, table);
    const std::uint32_t page = damage.page(layout, table);

    // Stderr is captured over the open and the whole read, so the last check shows that the damage
    // was thrown and not printed.
    testing::internal::CaptureStderr();
    long rows = 0;
    try {
      MdbFile file(path);
      // Rows before the damage may be delivered. The count only feeds the failure message, because
      // getting past ReadTable means the damage was read over.
      file.ReadTable(table.name, [&](std::vector<core::Value>&) { ++rows; });
      ADD_FAILURE() << "read " << rows << " rows of a damaged table";
    } catch (const MdbError& e) {
      EXPECT_EQ(e.Problem(), MdbProblem::Damaged) << e.what();
      const std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find("table " + table.name), std::string::npos) << what;
      if (damage.orLater) {
        EXPECT_GE(NamedPage(what), page) << what;
      } else {
        EXPECT_EQ(NamedPage(what), page) << what;
      }
      EXPECT_NE(what.find(damage.says), std::string::npos) << what;
    }
    // GetCapturedStderr ends the capture, and it runs for every case whether or not the read
    // threw.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// The catalog is read on opening: damage there is told then.
TEST_P(MdbDamage, ADamagedCatalogIsDamagedOnOpening) {
  JetFileLayout layout;
  const std::string path = Write(layout);
  // Tears page 2. The test expects that page to be named together with MSysObjects, so the
  // constructor itself must throw.
  TearPage(path, 2, layout.pageSize);
  try {
    MdbFile file(path);
    ADD_FAILURE() << "opened a file whose catalog is torn";
  } catch (const MdbError& e) {
    EXPECT_EQ(e.Problem(), MdbProblem::Damaged);
    EXPECT_NE(std::string(e.what()).find("MSysObjects"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("page 2:"), std::string::npos) << e.what();
  }
}

// A sound row never has a Null in its auto-number column: one that has was caught mid-write.
TEST_P(MdbDamage, ANullAutoNumberIsDamaged) {
  // Three rows in which only row index 1 leaves its ID cell unset. The expected message names that
  // row by its index within the table's first data page.
  JetTableDef table = TransactionTable();
  table.rows.resize(3);
  for (int i = 0; i < 3; ++i) {
    table.rows[i].cells.resize(table.columns.size());
    if (i != 1) table.rows[i].cells[0] = std::int64_t{i + 1};
  }
  JetFileOptions options;
  options.format = GetParam();
  const std::string path = (dir_.Path() / "derared.mdb").string();
  const JetFileLayout layout = WriteJetFile(path, {table}, options);
  // Opening succeeds here; the Null ID only shows when ReadTable reaches the row.
  MdbFile file(path);
  try {
    file.ReadTable(table.name, [](std::vector<core::Value>&) {});
    ADD_FAILURE() << "read a row without its number";
  } catch (const MdbError& e) {
    EXPECT_EQ(e.Problem(), MdbProblem::Damaged);
    const std::string expected =
        "page " + std::to_string(layout.tables[0].dataPages[0]) + ": row 1 has no value in its auto-number column ID";
    EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
  }
}

// Every MdbDamage test runs for both Jet 4 and Jet 3, and the name generator gives each run a
// readable suffix.
INSTANTIATE_TEST_SUITE_P(Formats, MdbDamage, ::testing::Values(JetFormat::Jet4, JetFormat::Jet3),
                         [](const auto& info) { return info.param == JetFormat::Jet3 ? "Jet3" : "Jet4"; });
