// Whole import runs with DeraRed as an Access file (type 3, the Jet provider), the file written
// from the rows of the test's PostgreSQL DeraRed: the same rows import the same values and notes
// as from the PostgreSQL stand-in, each once; the run's bound is saved, a late commit is imported
// by the next run; a file caught damaged, or gone, holds the id with a line that names the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "import/engine/LateCommitWatch.h"
#include "platform/db/access/SnapshotFile.h"
#include "platform/xml/FileTestKit.h"
#include "support/DeraRedMdb.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using platform::db::access::SnapshotFile;

class AccessSourceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    SnapshotFile::Folder(files.File("temp"));
    plant = &AddPlantWithTwoVariables();
    plant->Exec("INSERT INTO logbook (id, name) VALUES (2, 'Maintenance')");
    AddQuestion(9, 1, 0, 2);  // point 9 carries notes only, for logbook 2
    Set("K30418\\AddNotesToLogbook", "TRUE");
    Set("K30418\\LogbookId", "1");
    ServiceMode();
  }
  void TearDown() override { SnapshotFile::Folder(""); }

  std::string Mdb() const { return files.File("derared.mdb"); }
  // DeraRed as the runs read it from now on: the Access file, written from the rows as they
  // stand in the PostgreSQL DeraRed now.
  jettest::JetFileLayout UseAccess() {
    const jettest::JetFileLayout layout = testsupport::WriteDeraRedMdb(deraRed.OleDbString(), Mdb());
    for (const auto& [key, value] : testsupport::AccessSourceSettings(Mdb())) Set("K30418\\" + key, value);
    return layout;
  }
  void UsePostgres() {
    for (const auto& [key, value] : deraRed.SourceSettings()) Set("K30418\\" + key, value);
  }
  // What the runs left in Krym: interval and daily values, logbook entries.
  std::vector<std::string> Krym() {
    std::vector<std::string> all = Values(*plant, "dataddh");
    for (const std::string& v : Values(*plant)) all.push_back("daily " + v);
    for (const std::string& n :
         Rows(*plant, "select lbid, to_char(datestamp, 'YYYY-MM-DD HH24:MI'), comment, audituser from logbookentries "
                      "order by lbid, datestamp, comment"))
      all.push_back("note " + n);
    return all;
  }
  void ForgetKrymAndTheId() {
    plant->Exec("DELETE FROM dataddh; DELETE FROM datatbl; DELETE FROM logbookentries");
    WriteIdFile("LASTIDIMPORTED=0\r\n");
  }

  TestFolder files{"k30418-access-run"};
  testsupport::KrymFixture* plant = nullptr;
};

TEST_F(AccessSourceTest, TheSameRowsImportWhatThePostgresStandInImports) {
  AddVisit({.id = 101, .point = 1, .time = "14:35:00", .answers = {{5, "7.46"}, {6, "3"}}, .notes = "Seal leaks"});
  AddVisit({.id = 102, .point = 1, .time = "23:30:00", .answers = {{6, "4"}, {5, "8"}}});
  AddVisit({.id = 103, .point = 9, .time = "08:00:00", .notes = "Zaun offen, Öl am Boden 🔧"});
  AddVisit({.id = 104, .point = 1, .date = "2024-03-06", .answers = {{5, "n/a"}, {6, "   "}}, .guard = "ann"});
  AddVisit({.id = 105, .point = 1, .date = "2024-03-06", .time = "", .answers = {{5, "9"}}});
  DeraRedExec("UPDATE tbl_transaction_pda SET missed_point = 'Y' WHERE id = 105");
  AddVisit({.id = 106, .point = 9, .date = "2024-03-07", .notes = "Lampe aus"});

  UsePostgres();
  ASSERT_TRUE(Run());
  const std::vector<std::string> fromPostgres = Krym();
  const std::int32_t savedFromPostgres = SavedId();
  const int rejectedFromPostgres = LinesWith("Rejected the answer");
  ASSERT_GE(fromPostgres.size(), 5u);

  ForgetKrymAndTheId();
  UseAccess();
  ASSERT_TRUE(Run());
  EXPECT_EQ(Krym(), fromPostgres);
  EXPECT_EQ(SavedId(), savedFromPostgres);
  EXPECT_EQ(SavedId(), 106);
  EXPECT_EQ(LinesWith("Rejected the answer"), 2 * rejectedFromPostgres);
  EXPECT_FALSE(LogHas("Error in Load"));
  EXPECT_FALSE(LogHas("Error in Read"));
}

// Each answer and note once, however often the runs meet its transaction; a transaction that
// commits after a run passed its id is imported by the next run, and only it.
TEST_F(AccessSourceTest, AnswersAndNotesOnceTheBoundSavedALateCommitImportedLater) {
  AddVisit({.id = 101, .point = 1, .time = "08:00:00", .answers = {{5, "1"}, {6, "10"}}, .notes = "Seal leaks"});
  platform::db::Connection handheld;  // 102 begun on a handheld, not committed yet
  handheld.Open(deraRed.OleDbString());
  handheld.Execute("BEGIN");
  handheld.Execute(
      "INSERT INTO tbl_transaction_pda (id, route_id, point_id, trans_date, trans_time, guard, notes, question_id1, "
      "answer1, question_id2, answer2) VALUES (102, 1, 1, '2024-03-05', '1899-12-30 09:00:00', 'jdoe', 'Gauge cracked', "
      "5, '2', 6, '20')");
  AddVisit({.id = 103, .point = 1, .time = "10:00:00", .answers = {{5, "3"}, {6, "30"}}});
  UseAccess();

  ASSERT_TRUE(Run());
  EXPECT_THAT(Values(*plant, "dataddh"), ElementsAre("42|1|1", "42|3|3"));
  EXPECT_THAT(Values(*plant), ElementsAre("43|30|30"));
  EXPECT_EQ(SavedId(), 103);
  EXPECT_FALSE(engine->RunFailed());

  handheld.Execute("COMMIT");
  handheld.Close();
  now += std::chrono::hours(1);
  AddVisit({.id = 104, .point = 1, .time = "11:00:00", .answers = {{5, "4"}}});
  UseAccess();
  ASSERT_TRUE(Run());
  EXPECT_THAT(Values(*plant, "dataddh"), ElementsAre("42|1|1", "42|2|2", "42|3|3", "42|4|4"));
  EXPECT_THAT(Values(*plant), ElementsAre("43|30|30"));
  EXPECT_EQ(LogCount("Imported transaction 102, which DeraRed committed after an earlier run had passed its id."), 1);
  EXPECT_EQ(SavedId(), 104);

  ASSERT_TRUE(Run());  // nothing new: nothing written twice
  const std::vector<std::string> once = Krym();
  EXPECT_THAT(Rows(*plant, "select comment from logbookentries order by comment"),
              ElementsAre("Gauge cracked", "Seal leaks"));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Krym(), once);
  EXPECT_EQ(SavedId(), 104);
}

// A file a writer left torn stays so through the reader's reads: DeraRed is out of reach for
// the run (its recovery cycle, then the id held), with the reason on a line of its own; once
// the file is whole again the next run imports it all.
TEST_F(AccessSourceTest, ADamagedFileHoldsTheIdWithALineNamingIt) {
  Set("SOURCE\\RECOVERY\\ATTEMPTS", "2");
  AddVisit({.id = 101, .point = 1, .answers = {{5, "1"}, {6, "10"}}});
  AddVisit({.id = 102, .point = 1, .time = "16:00:00", .answers = {{5, "2"}}});
  const jettest::JetFileLayout layout = UseAccess();
  const std::string sound = files.File("sound.mdb");
  std::filesystem::copy_file(Mdb(), sound);
  // The question table's data page: the highest id and the listing read, the answers do not.
  jettest::TearPage(Mdb(), layout.tables.at(1).dataPages.at(0));

  ASSERT_TRUE(Run());
  EXPECT_TRUE(Values(*plant, "dataddh").empty());
  EXPECT_EQ(SavedId(), 0);
  EXPECT_TRUE(engine->RunFailed());
  EXPECT_EQ(LogCount("Unable to connect to source."), 1);
  const std::vector<std::string> lines = LinesStartingWith("Error in LoadResultRecords: 3049 - The Access file \"" +
                                                           Mdb() + "\" is damaged in table Tbl_Routes_Points_Questions");
  EXPECT_EQ(lines.size(), 2u) << "one for each attempt of the recovery cycle";

  std::filesystem::rename(sound, Mdb());
  ASSERT_TRUE(Run());
  EXPECT_THAT(Values(*plant, "dataddh"), ElementsAre("42|1|1", "42|2|2"));
  EXPECT_EQ(SavedId(), 102);
}

TEST_F(AccessSourceTest, AMissingFileIsNamedOnTheRunsFirstLine) {
  AddVisit({.id = 101, .point = 1, .answers = {{5, "1"}}});
  UseAccess();
  std::filesystem::remove(Mdb());
  ASSERT_TRUE(Run());
  EXPECT_EQ(LogCount("Error in ReadHighestTransId: 3704 - The source connection could not be opened: 3024 - The "
                     "Access file \"" +
                     Mdb() + "\" does not exist."),
            1);
  EXPECT_EQ(SavedId(), 0);
  EXPECT_TRUE(engine->RunFailed());
  EXPECT_FALSE(LogHas("Couldn't parse SQL"));
}

}  // namespace
}  // namespace enginetest
