// The same DeraRed rows read from the PostgreSQL stand-in and from an Access file give the same
// results: every statement the reader sends (the answers query by id and by date, with id lists
// and bound ids, the notes query, the highest id, the listing of ids, the next id, the alive
// check), each in its own source's dialect, returns the same rows in the same order with the
// same values, and the records the reader makes of them are equal field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ReaderFixture.h"
#include "core/Text.h"
#include "import/source/CommonTypeLimsMatchRec.h"
#include "import/source/SourceQueryText.h"
#include "platform/db/Command.h"
#include "platform/db/access/SnapshotFile.h"
#include "platform/xml/FileTestKit.h"
#include "support/DeraRedMdb.h"

namespace {

using platform::db::Command;
using platform::db::Connection;
using readertest::ReaderFixture;

// A value as the comparison sees it: its kind and its text.
std::string Shown(const core::Value& v) {
  switch (v.GetKind()) {
    case core::Value::Kind::Empty:
      return "(empty)";
    case core::Value::Kind::Null:
      return "(null)";
    case core::Value::Kind::Date:
      return "date:" + v.ToString();
    case core::Value::Kind::String:
      return "text:" + v.ToString();
    case core::Value::Kind::Boolean:
      return "bool:" + v.ToString();
    default:
      return "number:" + v.ToString();
  }
}

// The rows of a result: the field names (lower case) and each row's values; rows that tie on
// the column the statement orders by are put in one order (the order among ties is each
// database's own).
struct Result {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

// Sorts each run of rows that tie on the column the statement orders by.
void SortTies(std::vector<std::vector<std::string>>& rows, int orderColumn) {
  if (orderColumn < 0) return;
  const auto key = static_cast<std::size_t>(orderColumn);
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j < rows.size() && rows[j][key] == rows[i][key]) ++j;
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
}

Result Read(platform::db::Recordset rs, int orderColumn) {
  Result r;
  for (int c = 0; c < rs.FieldCount(); ++c) r.names.push_back(core::LCase(rs.Fields(c).Name()));
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<std::string> row;
    for (int c = 0; c < rs.FieldCount(); ++c) row.push_back(Shown(rs.Fields(c).Value()));
    r.rows.push_back(std::move(row));
  }
  SortTies(r.rows, orderColumn);
  return r;
}

class AccessParity : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    SeedRounds();
    // More of what handhelds leave: texts of every script, quotes, a Null answer, a Memo of
    // thousands of characters, a visit without a time, late in the day, of another route.
    ASSERT_TRUE(db.Exec(
        "insert into Tbl_Routes_Points_Questions (Route_ID, Point_ID, Question_ID, Seqno, external_id, "
        "external_id_logbook) values (2, 30, 300, 1, 40, null), (2, 30, 301, 2, 12, 9);"
        "insert into Tbl_Transaction_PDA (ID, Route_Id, Point_Id, Trans_Date, Trans_Time, Point_Desc, Guard, Notes, "
        "Inc, Missed_Point, Question_ID1, Answer1, Question_ID2, Answer2, Question_ID3, Answer3) values "
        "(11, 2, 30, '2024-03-07', '1899-12-30 23:59:59', 'Kessel \"Süd\"', 'Zoë', 'Druck ≥ 3 bar 🔧', 'x''y', "
        "'N', 300, 'Ölstand über 3 m³', 301, null, 999, 'kein'),"
        "(12, 2, 30, '2024-03-08', null, null, 'ANN', '" +
        std::string(3900, 'n') +
        "', null, 'N', 301, '4,5', 300, '温度', null, null),"
        "(13, 2, 30, '2024-03-08', '1899-12-30 00:00:00', 'Tank', 'JOE', null, null, 'N', 300, '', null, null, "
        "null, null)"));
    testsupport::WriteDeraRedMdb(db.OleDbString(), folder.File("derared.mdb"));
    postgres.Open(db.OleDbString());
    access.Open(testsupport::AccessOleDbString(folder.File("derared.mdb")));
  }

  SourceQueryText Query(std::int16_t dbType) const {
    SourceQueryText q = shape;
    q.dbType = dbType;
    return q;
  }

  // Runs the text each source's dialect gives on both, ids bound when given, and tells whether
  // both gave the same rows (and, with namedColumns, the same field names). An expression
  // without a name of its own (MAX(ID)) is named by each database its own way (and by Jet
  // "Expr1000"): the reader reads those by position, so their names are not compared. A
  // result without rows compares nothing, so it fails too.
  ::testing::AssertionResult SameOnBoth(const std::function<std::string(const SourceQueryText&)>& text, int orderColumn,
                                        const std::vector<std::int32_t>& bound = {}, bool namedColumns = true) {
    auto run = [&](Connection& cnn, std::int16_t dbType) {
      Command cmd;
      cmd.ActiveConnection(cnn);
      cmd.CommandText(text(Query(dbType)));
      for (std::int32_t id : bound)
        cmd.CreateParameter("id", platform::db::adInteger, platform::db::adParamInput, 0, id);
      return Read(cmd.Execute(), orderColumn);
    };
    const Result fromPostgres = run(postgres, 2);
    const Result fromAccess = run(access, 3);
    const std::string statement = text(Query(3));
    if (fromPostgres.rows.empty()) return ::testing::AssertionFailure() << "a comparison of nothing: " << statement;
    if (fromAccess.names.size() != fromPostgres.names.size() ||
        (namedColumns && fromAccess.names != fromPostgres.names))
      return ::testing::AssertionFailure() << "other fields from Access than from PostgreSQL: " << statement;
    if (fromAccess.rows != fromPostgres.rows) {
      const auto differ = std::mismatch(fromAccess.rows.begin(), fromAccess.rows.end(), fromPostgres.rows.begin(),
                                        fromPostgres.rows.end());
      auto shown = [](const auto& at, const auto& end) {
        std::string row;
        if (at == end) return std::string("(no row)");
        for (const std::string& v : *at) row += (row.empty() ? "" : " | ") + v;
        return row;
      };
      return ::testing::AssertionFailure()
             << "other rows from Access (" << fromAccess.rows.size() << ") than from PostgreSQL ("
             << fromPostgres.rows.size() << ") for " << statement
             << "\n  first to differ, Access:     " << shown(differ.first, fromAccess.rows.end())
             << "\n  first to differ, PostgreSQL: " << shown(differ.second, fromPostgres.rows.end());
    }
    return ::testing::AssertionSuccess();
  }

  TestFolder folder{"k30418-parity"};
  SourceQueryText shape;
  Connection postgres;
  Connection access;
};

TEST_F(AccessParity, TheAnswersQueryGivesTheSameRowsInTheSameOrder) {
  const struct {
    std::int32_t start, end;
    const char* ids;
  } byId[] = {{0, -1, "ALL"}, {2, -1, "12,15"}, {2, 12, "ALL"}, {3, 3, "30"}, {0, 13, " 12 , 40 "}, {10, -1, "40"}};
  for (const auto& c : byId) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " " + c.ids);
    shape.queryType = 0;
    shape.startTransId = c.start;
    shape.endTransId = c.end;
    shape.currentVarId = c.ids;
    EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.AnswersQuery(); }, 0));
    if (c.end != -1) {
      shape.bindTransIds = true;
      EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.AnswersQuery(); }, 0, {c.start, c.end}));
      shape.bindTransIds = false;
    }
  }
  shape.queryType = 1;
  shape.currentVarId = "ALL";
  shape.startDate = core::Date::FromParts(2024, 3, 5);
  shape.endDate = core::Date::FromParts(2024, 3, 8, 12, 0, 0);
  EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.AnswersQuery(); }, 8));  // ordered by Trans_Date
}

TEST_F(AccessParity, TheNotesQueryAndTheReadersOwnStatementsGiveTheSameRows) {
  for (std::int32_t start : {0, 4}) {
    SCOPED_TRACE(start);
    shape.startTransId = start;
    shape.notesUpTo = -1;
    EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.LogNotesQuery(); }, 0));
    shape.notesUpTo = 12;
    EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.LogNotesQuery(); }, 0));
    shape.bindTransIds = true;
    EXPECT_TRUE(SameOnBoth([](const SourceQueryText& q) { return q.LogNotesQuery(); }, 0, {start, 12}));
    shape.bindTransIds = false;
  }
  EXPECT_TRUE(
      SameOnBoth([](const SourceQueryText&) { return "SELECT MAX(ID) FROM Tbl_Transaction_PDA"; }, -1, {}, false));
  EXPECT_TRUE(SameOnBoth(
      [](const SourceQueryText&) { return "SELECT ID FROM Tbl_Transaction_PDA WHERE ID > ? AND ID <= ? ORDER BY ID"; },
      -1, {3, 11}));
  EXPECT_TRUE(SameOnBoth([](const SourceQueryText&) { return "SELECT MIN(ID) FROM Tbl_Transaction_PDA WHERE ID > ?"; },
                         -1, {9}, false));
  EXPECT_TRUE(SameOnBoth([](const SourceQueryText&) { return "SELECT 1"; }, -1, {}, false));
}

// Through the reader itself, as the import and the source test window use it: every field of
// every record is the same, the 23:00 rule, the time texts and the texts of Null included.
TEST_F(AccessParity, TheReaderMakesTheSameRecords) {
  auto records = [&](bool fromAccess, bool notes, std::int16_t queryType) {
    for (const auto& [key, value] :
         fromAccess ? testsupport::AccessSourceSettings(folder.File("derared.mdb")) : db.SourceSettings())
      Set(key, value);
    CustomSource source;
    source.StartTransId(1);
    source.EndTransId(-1);
    source.QueryType(queryType);
    source.CurrentVarId("ALL");
    source.startdate(core::Date::FromParts(2024, 3, 1));
    source.enddate(core::Date::FromParts(2024, 3, 31));
    bool error = true;
    if (notes)
      source.ReadLIMSLogNotes(error);
    else
      source.ReadLIMSdata(error);
    EXPECT_FALSE(error);
    std::vector<std::vector<std::string>> out;
    for (; !source.EOF_LimsRec(); source.MoveNext_LimsRec()) {
      const auto r = source.Get_LimsRec();
      std::vector<std::string> fields;
      for (int f = 0; f < CommonTypeLimsMatchRec::kFieldCount; ++f) fields.push_back(Shown(r->Field(f)));
      fields.push_back(Shown(r->Trans_DateTime));
      out.push_back(std::move(fields));
    }
    // Ties of the order (rows of one transaction, or of one date) in one order.
    SortTies(out, queryType == 1 ? 8 : 0);
    return out;
  };
  for (const auto& [notes, type] :
       {std::pair{false, std::int16_t{0}}, {false, std::int16_t{1}}, {true, std::int16_t{0}}}) {
    SCOPED_TRACE(std::string(notes ? "notes" : "answers") + " by " + (type ? "date" : "id"));
    const auto fromPostgres = records(false, notes, type);
    const auto fromAccess = records(true, notes, type);
    ASSERT_FALSE(fromPostgres.empty());
    ASSERT_EQ(fromAccess.size(), fromPostgres.size());
    for (std::size_t i = 0; i < fromAccess.size(); ++i) EXPECT_EQ(fromAccess[i], fromPostgres[i]) << "record " << i;
  }
}

}  // namespace
