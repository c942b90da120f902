// The program's statements in Access's SQL run on an Access file through the Access backend:
// joins, Table.Column names, IN lists, Trim, DISTINCT, ORDER BY, text literals in double quotes,
// date literals between # and bound parameters; values come back as the ODBC backend gives them.
#include <gtest/gtest.h>

#include "AccessFixture.h"
#include "platform/db/Command.h"

namespace {

using namespace accesstest;
using platform::db::Command;
using platform::db::Connection;

class AccessStatements : public AccessTest {
 protected:
  void SetUp() override {
    // Point 10 asks questions 100 and 101 (variables 12 and 15), point 11 carries notes.
    Write(
        {
            {2, 10, core::Date::FromParts(2024, 3, 4), core::Date::FromTime(9, 5, 7), {{100, "1.5"}, {101, "a"}}},
            {3, 10, core::Date::FromParts(2024, 3, 5), core::Date::FromTime(10, 0, 0), {{100, "7"}}, {}, "ann", "Y"},
            {4, 11, core::Date::FromParts(2024, 3, 5), core::Date::FromTime(23, 30, 0), {}, "Pump leaks"},
            {5, 11, core::Date::FromParts(2024, 3, 6), std::nullopt, {}, "   "},
            {6, 10, core::Date::FromParts(2024, 3, 6), core::Date::FromTime(8, 0, 0), {{101, "b"}, {100, "2"}}, {},
             "ANN", "n"},
        },
        {{10, 100, 12, 7}, {10, 101, 15, 7}, {11, 0, 0, 8}, {11, 1, 0, 8}});
    cnn.Open(AccessString(Mdb()));
  }

  Connection cnn;
};

TEST_F(AccessStatements, JoinsFiltersAndOrdersAsTheAnswersQueryAsks) {
  const std::string select =
      "SELECT Tbl_Transaction_PDA.ID, Tbl_Routes_Points_Questions.Question_ID as RoutePointQuestionID,"
      "Tbl_Transaction_PDA.Guard";
  // "N" in double quotes and Jet's letter case: the "n" of transaction 6 is a visited point too.
  EXPECT_EQ(Rows(cnn, select + kJoin +
                          "WHERE (((Tbl_Routes_Points_Questions.external_id)<>0) AND "
                          "((Tbl_Transaction_PDA.Missed_Point)= \"N\")) "
                          " And  Tbl_Transaction_PDA.ID > 2  And Tbl_Routes_Points_Questions.external_id in (12) "
                          " Order By Tbl_Transaction_PDA.ID"),
            (std::vector<std::string>{"6|100|ANN"}));
  // A date range by # literals, month/day/year as the program writes them.
  EXPECT_EQ(Rows(cnn, "SELECT DISTINCT Tbl_Transaction_PDA.ID" + std::string(kJoin) +
                          "WHERE Tbl_Transaction_PDA.Trans_Date >= #3/5/2024# And Tbl_Transaction_PDA.Trans_Date <= "
                          "#3/6/2024 12:00:00 AM# Order By Tbl_Transaction_PDA.ID"),
            (std::vector<std::string>{"3", "4", "5", "6"}));
}

TEST_F(AccessStatements, NotesQueryTrimsAndFoldsItsRows) {
  // Point 11 has two questions: DISTINCT folds each note's two rows into one; a note of
  // blanks alone is no note.
  EXPECT_EQ(Rows(cnn, "SELECT distinct Tbl_Transaction_PDA.ID, Tbl_Transaction_PDA.Notes,"
                      "Tbl_Routes_Points_Questions.external_id_logbook " +
                          std::string(kJoin) +
                          "WHERE (((Tbl_Routes_Points_Questions.external_id)=0) AND "
                          "((Tbl_Transaction_PDA.Missed_Point)= \"N\")) And Trim(Tbl_Transaction_PDA.Notes)<>\"\" "
                          " And  Tbl_Transaction_PDA.ID > 0  Order By Tbl_Transaction_PDA.ID"),
            (std::vector<std::string>{"4|Pump leaks|8"}));
}

TEST_F(AccessStatements, ValuesComeBackAsTheOdbcBackendGivesThem) {
  platform::db::Recordset rs =
      cnn.Execute("SELECT ID, Trans_Date, Trans_Time, Notes, Answer1, Question_ID2 FROM Tbl_Transaction_PDA "
                  "WHERE ID = 5 OR ID = 2 ORDER BY ID");
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.Fields("id").Value().GetKind(), core::Value::Kind::Long);
  EXPECT_EQ(rs.Fields("ID").Value().ToLong(), 2);
  EXPECT_EQ(rs.Fields("Trans_Date").Value().GetKind(), core::Value::Kind::Date);
  EXPECT_EQ(rs.Fields("Trans_Date").Value().ToDate(), core::Date::FromParts(2024, 3, 4));
  // The time of day on 30 December 1899.
  EXPECT_EQ(rs.Fields("Trans_Time").Value().ToDate(), core::Date::FromTime(9, 5, 7));
  EXPECT_EQ(rs.Fields("Answer1").Value().ToString(), "1.5");
  EXPECT_EQ(rs.Fields("Question_ID2").Value().ToLong(), 101);
  EXPECT_TRUE(rs.Fields("Notes").IsNull());
  EXPECT_EQ(rs.Fields("Answer1").Type(), platform::db::adVarWChar);
  EXPECT_EQ(rs.Fields("Notes").Type(), platform::db::adLongVarWChar);
  EXPECT_EQ(rs.Fields("Trans_Date").Type(), platform::db::adDate);
  rs.MoveNext();
  EXPECT_TRUE(rs.Fields("Trans_Time").IsNull());
  EXPECT_TRUE(rs.Fields("Question_ID2").IsNull());
}

// The statements of the reader's own: the highest id, the listing of ids with parameters, the
// next id above one, and the alive check.
TEST_F(AccessStatements, RunsTheReadersOwnStatements) {
  EXPECT_EQ(Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"6"}));
  EXPECT_EQ(Rows(cnn, "SELECT 1"), (std::vector<std::string>{"1"}));

  Command list;
  list.ActiveConnection(cnn);
  list.CommandText("SELECT ID FROM Tbl_Transaction_PDA WHERE ID > ? AND ID <= ? ORDER BY ID");
  list.CreateParameter("after", platform::db::adInteger, platform::db::adParamInput, 0, 2);
  list.CreateParameter("upTo", platform::db::adInteger, platform::db::adParamInput, 0, 5);
  std::vector<long> ids;
  for (platform::db::Recordset rs = list.Execute(); !rs.Eof(); rs.MoveNext()) ids.push_back(rs.Fields(0).Value().ToLong());
  EXPECT_EQ(ids, (std::vector<long>{3, 4, 5}));

  Command next;
  next.ActiveConnection(cnn);
  next.CommandText("SELECT MIN(ID) FROM Tbl_Transaction_PDA WHERE ID > ?");
  next.CreateParameter("after", platform::db::adInteger, platform::db::adParamInput, 0, 6);
  EXPECT_TRUE(next.Execute().Fields(0).IsNull());
}

}  // namespace
