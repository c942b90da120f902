// A statement in Access's SQL as the snapshot runs it: date literals become serial numbers,
// text in double quotes single-quoted text, bracketed names quoted ones, everything else as
// written; and the names it uses after its select list, with how it compares them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Date.h"
#include "platform/db/access/JetStatement.h"

namespace {

using platform::db::access::JetStatement;
using Use = JetStatement::Use;

std::string Serial(core::Date d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d.Serial());
  return text;
}

TEST(JetStatement, TranslatesOnlyWhereTheDialectsDiffer) {
  const struct {
    std::string jet;
    std::string sqlite;
  } cases[] = {
      {"SELECT 1", "SELECT 1"},
      {"WHERE (T.Missed_Point)= \"N\" And Trim(T.Notes)<>\"\" ", "WHERE (T.Missed_Point)= 'N' And Trim(T.Notes)<>'' "},
      {"WHERE a = \"it's \"\"x\"\"\"", "WHERE a = 'it''s \"x\"'"},
      {"WHERE a = 'as \"is\"' AND b = '#1/1/2024#'", "WHERE a = 'as \"is\"' AND b = '#1/1/2024#'"},
      {"WHERE d >= #3/5/2024# And d <= #3/6/2024 2:20:00 PM#",
       "WHERE d >= " + Serial(core::Date::FromParts(2024, 3, 5)) +
           " And d <= " + Serial(core::Date::FromParts(2024, 3, 6, 14, 20, 0))},
      {"WHERE t = #11:30:00 PM#", "WHERE t = " + Serial(core::Date::FromTime(23, 30, 0))},
      {"SELECT [Point Desc] FROM [Tbl x]", "SELECT \"Point Desc\" FROM \"Tbl x\""},
      {"WHERE ID > ? AND ID <= ?", "WHERE ID > ? AND ID <= ?"},
      {"SELECT 1.5e3, Über FROM T", "SELECT 1.5e3, Über FROM T"},
  };
  for (const auto& c : cases) EXPECT_EQ(JetStatement(c.jet).Sql(), c.sqlite) << c.jet;
}

TEST(JetStatement, RefusesWhatItCannotRead) {
  for (const char* jet : {"WHERE a = \"open", "WHERE a = 'open", "WHERE d > #3/5/2024", "WHERE d > #not a date#",
                          "WHERE d > #13/45/2024#", "SELECT [open FROM T"}) {
    EXPECT_THROW(JetStatement{jet}, std::invalid_argument) << jet;
  }
}

// The names after the select list, each "table.name use": F for a word followed by "(" (a
// function, or a keyword such as WHERE or IN: neither is a table or a column).
std::vector<std::string> Uses(const std::string& jet) {
  std::vector<std::string> out;
  const JetStatement statement(jet);
  for (const JetStatement::Name& n : statement.Names()) {
    if (!n.afterSelectList) continue;
    const char* use = n.isFunction ? "F" : n.use == Use::Equal ? "=" : n.use == Use::Range ? "<" : n.use == Use::Order ? "o" : "-";
    out.push_back((n.table.empty() ? "" : n.table + ".") + n.name + " " + use);
  }
  return out;
}

TEST(JetStatement, TellsHowItComparesTheNamesAfterItsSelectList) {
  EXPECT_EQ(Uses("SELECT T.ID, Q.Question_ID as RoutePointQuestionID FROM T INNER JOIN Q ON T.Point_Id = "
                 "Q.Point_ID WHERE (((Q.external_id)<>0) AND ((T.Missed_Point)= \"N\"))  And  T.ID >= ? And  "
                 "T.ID <= ?  And Q.external_id in (12,15)  Order By T.ID"),
            (std::vector<std::string>{"T -", "INNER -", "JOIN -", "Q -", "ON -", "T.Point_Id =", "Q.Point_ID =",
                                      "WHERE F", "Q.external_id -", "AND F", "T.Missed_Point =", "And -", "T.ID <",
                                      "And -", "T.ID <", "And -", "Q.external_id =", "in F", "T.ID o"}));
  EXPECT_EQ(Uses("SELECT MIN(ID) FROM T WHERE Trim(Notes)<>\"\" AND #1/1/2024# <= Trans_Date AND d BETWEEN 1 AND 2"),
            (std::vector<std::string>{"T -", "WHERE -", "Trim F", "Notes -", "AND -", "Trans_Date <", "AND -", "d <",
                                      "BETWEEN -", "AND -"}));
}

}  // namespace
