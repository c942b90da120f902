// The source test window against a DeraRed database of the test's own, on PostgreSQL and as an
// Access file holding the same rows: queries by transaction id, date and external id, the boxes
// of a record with their Null rule, paging with its beeps, and the refusals of bad input.
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "../mainwindow/ShellProgram.h"
#include "app/tools/CommonTestSource.h"
#include "support/DeraRedMdb.h"
#include "support/KrymFixture.h"

namespace {

// The parameter names the source: "postgres" (the stand-in, in the SQL Server shape) or "access"
// (an Access file written from the same rows, read through the Jet provider).
class SourceTestWindow : public shelltest::ShellProgram, public ::testing::WithParamInterface<std::string> {
 protected:
  // The base set-up runs first, and the Ok() check comes before any row is written. A fatal
  // failure here makes gtest skip the test body.
  void SetUp() override {
    ShellProgram::SetUp();
    ASSERT_TRUE(derared_.Ok());
    // For the access parameter, the K30418 keys this writes are overwritten below by the Access
    // file's own settings.
    PointSourceAt(derared_);
    // One question per point, so that every transaction gives one record and the order is known.
    // Transaction 5 is a missed point, which the reader leaves out.
    ASSERT_TRUE(derared_.Exec(
        "insert into Tbl_Routes_Points_Questions (Route_ID, Point_ID, Question_ID, Seqno, external_id, "
        "external_id_logbook) values (1, 10, 100, 1, 12, 7), (1, 20, 200, null, 30, 7);"
        "insert into Tbl_Transaction_PDA (ID, Route_Id, Point_Id, Trans_Date, Trans_Time, Point_Desc, Guard, Notes, "
        "Inc, Missed_Point, Question_ID1, Answer1, Question_ID2, Answer2, Question_ID10, Answer10) values "
        "(2, 1, 10, '2024-03-04', '1899-12-30 09:05:07', 'Pump P-1', 'JOE', 'Gauge ok', 'I0', 'N', 100, '1.5', "
        "null, null, null, null),"
        "(3, 1, 20, '2024-03-05', '1899-12-30 10:00:00', null, 'ANN', '', null, 'N', 200, '', null, null, null, null),"
        "(4, 1, 10, '2024-03-06', '1899-12-30 08:00:00', 'Pump P-1', 'ANN', null, null, 'N', 100, '2.25', null, "
        "null, 100, 'x'),"
        "(5, 1, 10, '2024-03-07', '1899-12-30 08:00:00', 'Pump P-1', 'ANN', null, null, 'Y', 100, '9', null, null, "
        "null, null)"));
    // The Access file is written after the inserts, so it copies the four transactions and two
    // question rows as they stand now.
    if (GetParam() == "access") {
      const std::string mdb = (folder_ / "derared.mdb").string();
      testsupport::WriteDeraRedMdb(derared_.OleDbString(), mdb);
      for (const auto& [key, value] : testsupport::AccessSourceSettings(mdb)) Set("K30418\\" + key, value);
    }
  }

  // click() emits clicked as a user's click would, so each query and paging slot runs as from the
  // keyboard or mouse.
  void Click(CommonTestSource& w, const char* button) { w.Button(button)->click(); }
  std::string Text(CommonTestSource& w, const char* box) { return w.Box(box)->text().toStdString(); }
  // The result frame's title carries the "Showing Record n out of m" counter that most checks
  // compare.
  std::string Caption(CommonTestSource& w) { return w.Frame1()->title().toStdString(); }
  // Seconds stay at zero; the range tests use 00:00 to 23:59 of one day.
  static void SetDate(QDateTimeEdit* edit, int y, int m, int d, int h, int n) {
    edit->setDateTime(QDateTime(QDate(y, m, d), QTime(h, n)));
  }

  // A database of this test's own, created for each test, so the inserted rows are the only
  // transactions there.
  testsupport::KrymFixture derared_{testsupport::KrymFixture::Kind::DeraRed};
};

}  // namespace

TEST_P(SourceTestWindow, ARecordFillsItsBoxesAsTheReaderFilledItAndPagesWithBeepsAtBothEnds) {
  CommonTestSource w;
  w.show();
  // Before any query the counter reads 0 of 0.
  EXPECT_EQ(Caption(w), "Showing Record 0 out of 0");
  w.txtEndTransId()->setText("-1");  // open range above the start, which is empty: 0
  // Transactions 2, 3 and 4 are read. Transaction 5 is a missed point and is left out, so the
  // count is 3, not 4.
  Click(w, "btnQueryByTransactionId");
  // gtest evaluates the streamed message only on failure, so front() is called only when a box was
  // shown.
  EXPECT_TRUE(presenter.boxes.empty()) << presenter.Prompts().front();
  EXPECT_TRUE(w.Frame1()->isVisible());
  EXPECT_EQ(Caption(w), "Showing Record 1 out of 3");

  // Transaction 2 traced: '2024-03-04' shows as 3/4/2024, and the 1899-12-30 time keeps only
  // 09:05:07. A null question id shows NULL in a disabled box, while a null answer shows empty and
  // stays enabled.
  const struct {
    const char* box;
    const char* text;
    bool enabled;
  } first[] = {
      {"txtTransId", "2", true},
      {"txtRouteId", "1", true},
      {"txtPointId", "10", true},
      {"txtExternalId", "12", true},
      {"txtExternalIdLogbook", "7", true},
      {"txtSeqNo", "1", true},
      {"txtRoutePointQuestionID", "100", true},
      {"txtRoutePointRouteID", "1", true},
      {"txtTransDate", "3/4/2024", true},
      {"txtTransTime", "09:05:07", true},
      {"txtPointDesc", "Pump P-1", true},
      {"txtGuard", "JOE", true},
      {"txtNotes", "Gauge ok", true},
      {"txtInc", "I0", true},
      {"txtInc1", "", true},
      {"txtMissedPoint", "N", true},
      {"txtQuestionId1", "100", true},
      {"txtAnswer1", "1.5", true},
      {"txtQuestionId2", "NULL", false},
      {"txtAnswer2", "", true},
      {"txtQuestionId10", "NULL", false},
      {"txtAnswer10", "", true},
  };
  // The ASSERT stops at a missing box before Text dereferences it.
  for (const auto& b : first) {
    ASSERT_NE(w.Box(b.box), nullptr) << b.box;
    EXPECT_EQ(Text(w, b.box), b.text) << b.box;
    EXPECT_EQ(w.Box(b.box)->isEnabled(), b.enabled) << b.box;
  }
  ExpectWhole(w);

  Click(w, "btnPrevRec");  // on the first record
  // Paging before the first record beeps and leaves the counter where it was.
  EXPECT_EQ(w.BeepCount(), 1);
  EXPECT_EQ(Caption(w), "Showing Record 1 out of 3");

  Click(w, "btnNextRec");
  EXPECT_EQ(Caption(w), "Showing Record 2 out of 3");
  EXPECT_EQ(Text(w, "txtTransId"), "3");
  EXPECT_EQ(Text(w, "txtSeqNo"), "NULL");  // the question row has no sequence number
  EXPECT_FALSE(w.Box("txtSeqNo")->isEnabled());
  EXPECT_EQ(Text(w, "txtAnswer1"), "");  // an empty answer text
  EXPECT_TRUE(w.Box("txtAnswer1")->isEnabled());

  // Boxes are enabled again for each record, so transaction 2's NULL state must not carry over to
  // transaction 4.
  Click(w, "btnNextRec");
  EXPECT_EQ(Text(w, "txtTransId"), "4");
  EXPECT_EQ(Text(w, "txtAnswer10"), "x");
  EXPECT_EQ(Text(w, "txtQuestionId10"), "100");
  EXPECT_TRUE(w.Box("txtQuestionId10")->isEnabled()) << "a box shown NULL before is enabled again";
  Click(w, "btnNextRec");  // on the last record
  // BeepCount counts over the window's life: one beep at the start, one now at the end.
  EXPECT_EQ(w.BeepCount(), 2);
  EXPECT_EQ(Caption(w), "Showing Record 3 out of 3");
  EXPECT_EQ(Text(w, "txtTransId"), "4");

  // After the beep at the end, the index is still 3, so one step back lands on record 2.
  Click(w, "btnPrevRec");
  EXPECT_EQ(Caption(w), "Showing Record 2 out of 3");
  EXPECT_EQ(Text(w, "txtTransId"), "3");
}

TEST_P(SourceTestWindow, QueryRangesAndTheirRecords) {
  const struct {
    const char* what;
    const char* button;
    const char* start;
    const char* end;
    const char* external;
    const char* caption;
    // The caption and first id each case must show, traced against the inserted rows.
    const char* firstId;
  } cases[] = {
      {"an inclusive id range", "btnQueryByTransactionId", "3", "4", "", "Showing Record 1 out of 2", "3"},
      {"-1 reads everything above the start", "btnQueryByTransactionId", "2", "-1", "", "Showing Record 1 out of 2",
       "3"},
      {"text in an id box counts as 0", "btnQueryByTransactionId", "abc", "2", "", "Showing Record 1 out of 1", "2"},
      {"the date range ignores the id boxes", "btnQueryByDate", "4", "4", "", "Showing Record 1 out of 1", "3"},
      {"one external id", "btnQueryByExternalId", "", "", "30", "Showing Record 1 out of 1", "3"},
      {"an external id as typed", "btnQueryByExternalId", "", "", " 12 ", "Showing Record 1 out of 2", "2"},
  };
  // A fresh window for each case keeps one query's record and counter out of the next. With -1,
  // start 2 yields 3 and 4, so the start is left out; the range 3 to 4 includes both ends.
  // External id 30 is point 20, giving transaction 3. " 12 " is point 10, giving 2 and 4.
  for (const auto& c : cases) {
    CommonTestSource w;
    // Only 5 March 2024 is in range, so transaction 3 is the one date match, even with the id
    // boxes at 4 and 4.
    SetDate(w.dateS(), 2024, 3, 5, 0, 0);
    SetDate(w.dateE(), 2024, 3, 5, 23, 59);
    w.txtStartTransId()->setText(c.start);
    w.txtEndTransId()->setText(c.end);
    w.txtExtIdQuery()->setText(c.external);
    // Clearing the boxes keeps earlier cases' messages out of this case's check.
    presenter.boxes.clear();
    Click(w, c.button);
    EXPECT_TRUE(presenter.boxes.empty()) << c.what << ": " << presenter.Prompts().front();
    EXPECT_EQ(Caption(w), c.caption) << c.what;
    EXPECT_EQ(Text(w, "txtTransId"), c.firstId) << c.what;
  }
}

// Nothing lies above 100, yet the frame shows with 0 of 0, and each paging click only beeps.
TEST_P(SourceTestWindow, AQueryWithoutRowsShowsAnEmptyFrameAndPagingOnlyBeeps) {
  CommonTestSource w;
  w.show();
  w.txtStartTransId()->setText("100");
  w.txtEndTransId()->setText("-1");
  Click(w, "btnQueryByTransactionId");
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_TRUE(w.Frame1()->isVisible());
  EXPECT_EQ(Caption(w), "Showing Record 0 out of 0");
  Click(w, "btnNextRec");
  Click(w, "btnPrevRec");
  EXPECT_EQ(w.BeepCount(), 2);
  EXPECT_EQ(Caption(w), "Showing Record 0 out of 0");
  EXPECT_EQ(Text(w, "txtTransId"), "");
}

TEST_P(SourceTestWindow, AFailedReadIsReportedAndHidesTheEmptiedFrame) {
  CommonTestSource w;
  w.show();
  w.txtEndTransId()->setText("-1");
  // A first good query fills the boxes, so the checks below show that the failure emptied them.
  Click(w, "btnQueryByTransactionId");
  ASSERT_EQ(Text(w, "txtTransId"), "2");

  w.txtEndTransId()->clear();  // end 0 selects no range
  presenter.boxes.clear();
  Click(w, "btnQueryByTransactionId");
  // Two boxes come in order: the reason, then a general one with style 48.
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_EQ(presenter.boxes[0].prompt, "Error: End Transaction Id is set incorrectly.");
  EXPECT_EQ(presenter.boxes[1].prompt, "Execution error occured");
  EXPECT_EQ(presenter.boxes[1].style, 48);
  EXPECT_FALSE(w.Frame1()->isVisible());
  EXPECT_EQ(Caption(w), "Showing Record 0 out of 0");
  EXPECT_EQ(Text(w, "txtTransId"), "");
  EXPECT_EQ(Text(w, "txtAnswer1"), "");

  // The next good query shows the frame again.
  w.txtEndTransId()->setText("-1");
  // The hide lasts only until a query succeeds.
  Click(w, "btnQueryByTransactionId");
  EXPECT_TRUE(w.Frame1()->isVisible());
}

TEST_P(SourceTestWindow, BadInputIsRefusedWithoutAQuery) {
  const struct {
    const char* button;
    const char* start;
    const char* external;
    const char* box;
  } cases[] = {
      {"btnQueryByExternalId", "", "", "Error: Enter an external Id."},
      {"btnQueryByExternalId", "", "   ", "Error: Enter an external Id."},
      {"btnQueryByExternalId", "", "12a", "Error: Enter a numeric Id."},
      {"btnQueryByTransactionId", "3000000000", "",
       "Error: Enter a transaction id between -2147483648 and 2147483647."},
      {"btnQueryByDate", "-3000000000", "", "Error: Enter a transaction id between -2147483648 and 2147483647."},
  };
  // Each case first loads a record, so the emptied counter and boxes show that the refusal cleared
  // them. Blank text counts as no external id. 3000000000 exceeds 2147483647. The date button
  // still checks the start id's range.
  for (const auto& c : cases) {
    CommonTestSource w;
    w.show();
    w.txtEndTransId()->setText("-1");
    Click(w, "btnQueryByTransactionId");  // a record on show, which the refusal clears
    w.txtStartTransId()->setText(c.start);
    w.txtExtIdQuery()->setText(c.external);
    presenter.boxes.clear();
    Click(w, c.button);
    // Exactly one prompt, the refusal, means no query ran to add an error of its own.
    EXPECT_EQ(presenter.Prompts(), std::vector<std::string>{c.box}) << c.button << " " << c.start << c.external;
    EXPECT_EQ(Caption(w), "Showing Record 0 out of 0");
    EXPECT_EQ(Text(w, "txtTransId"), "");
  }
}

// Each test runs once per source, with the parameter as the name suffix, e.g. .../postgres and
// .../access.
INSTANTIATE_TEST_SUITE_P(EachSource, SourceTestWindow, ::testing::Values("postgres", "access"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
