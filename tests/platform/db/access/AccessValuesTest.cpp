// What an Access file holds comes back whole through the Access backend: texts of every script
// and plane, Memos over several pages, Nulls, rows Access deleted (never) and moved (once), in
// each format the reader reads; and text compares as Jet compares it, ignoring letter case.
#include <gtest/gtest.h>

#include "AccessFixture.h"
#include "platform/db/access/JetTextCollation.h"

namespace {

using namespace accesstest;
using jettest::JetRowPlacement;
using platform::db::Connection;

// Four UTF-8 bytes for one character that UTF-16 can hold only as a surrogate pair.
const std::string kWrench = "\xF0\x9F\x94\xA7";  // outside the Basic Multilingual Plane

TEST(JetTextCollation, IgnoresLetterCaseOfEveryScript) {
  using platform::db::access::JetTextCollation;
  // Passes each text as a pointer and a byte count; only the sign of the result matters: zero for
  // equal, below zero when a sorts first.
  auto compare = [](const std::string& a, const std::string& b) {
    return JetTextCollation::Compare(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
  };
  EXPECT_EQ(compare("n", "N"), 0);
  EXPECT_EQ(compare("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);            // Été, éTÉ
  EXPECT_EQ(compare("\xD0\x96", "\xD0\xB6"), 0);                              // Ж, ж
  EXPECT_LT(compare("a", "B"), 0);
  // With case ignored, "a" and "A" match, so the longer text sorts after its prefix.
  EXPECT_GT(compare("ab", "A"), 0);
  EXPECT_NE(compare("e", "\xC3\xA9"), 0);                                     // accents count
  // Neither text is valid UTF-8, yet the two differing bytes still give an order rather than
  // equality.
  EXPECT_NE(compare("a\xFF", "a\xFE"), 0);                                    // bytes that are no UTF-8 still compare
}

class AccessValues : public AccessTest {};

TEST_F(AccessValues, TextsOfEveryPlaneAndLongMemosComeBackWhole) {
  std::string memo;
  // Grows the Memo to at least 24 000 bytes, with two- and three-byte UTF-8 characters in every
  // piece, so the Memo runs over several pages.
  for (int i = 0; memo.size() < 24000; ++i) memo += "Zeile " + std::to_string(i) + ": \xC3\x96l \xE2\x82\xAC; ";
  // Row 2 leaves Notes absent and gives Guard an empty text, so the second row tells a Null from
  // an empty string.
  Write({{1, 10, {}, {}, {{100, "Ölstand über 3 m³"}}, memo, "\xE6\xB8\xA9\xE5\xBA\xA6"},
         {2, 10, {}, {}, {{100, kWrench + " wrench"}}, std::nullopt, ""}},
        {{10, 100, 12}});
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  platform::db::Recordset rs = cnn.Execute("SELECT Answer1, Notes, Guard FROM Tbl_Transaction_PDA ORDER BY ID");
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.Fields("Answer1").Value().ToString(), "Ölstand über 3 m³");
  EXPECT_EQ(rs.Fields("Notes").Value().ToString(), memo);
  EXPECT_EQ(rs.Fields("Guard").Value().ToString(), "\xE6\xB8\xA9\xE5\xBA\xA6");
  rs.MoveNext();
  EXPECT_EQ(rs.Fields("Answer1").Value().ToString(), kWrench + " wrench");
  EXPECT_TRUE(rs.Fields("Notes").IsNull());
  EXPECT_EQ(rs.Fields("Guard").Value().ToString(), "");  // an empty text is no Null
  EXPECT_FALSE(rs.Fields("Guard").IsNull());
}

TEST_F(AccessValues, DeletedRowsAreNeverReadAndMovedRowsOnce) {
  // Rows 2 and 4 are written as deleted and rows 3 and 5 as moved; the reader must skip the first
  // two and return each moved row exactly once.
  Write({{1, 10, {}, {}, {{100, "1"}}},
         {2, 10, {}, {}, {{100, "2"}}, {}, "x", "N", JetRowPlacement::Deleted},
         {3, 10, {}, {}, {{100, "3"}}, {}, "x", "N", JetRowPlacement::Moved},
         {4, 10, {}, {}, {{100, "4"}}, {}, "x", "N", JetRowPlacement::Deleted},
         {5, 10, {}, {}, {{100, "5"}}, {}, "x", "N", JetRowPlacement::Moved}},
        {{10, 100, 12}});
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  EXPECT_EQ(Rows(cnn, "SELECT ID, Answer1 FROM Tbl_Transaction_PDA ORDER BY ID"),
            (std::vector<std::string>{"1|1", "3|3", "5|5"}));
  // The maximum comes from the moved row 5, so a moved row counts in aggregates too.
  EXPECT_EQ(Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"5"}));
}

// Jet 3 (its texts in the file's code page), Jet 4 and ACE 12, texts compressed or not: the same
// rows, through either provider.
TEST_F(AccessValues, EachFormatGivesTheSameRows) {
  // Each case pairs the file options with the provider named in the connection string and with the
  // answer text that is written and expected back.
  const struct {
    const char* what;
    jettest::JetFileOptions options;
    const char* provider;
    // The Jet 3 answer leaves out the wrench, since Jet 3 keeps its texts in the file's code page.
    std::string answer;
  } cases[] = {
      {"Jet 4, compressed", {jettest::JetFormat::Jet4}, "Microsoft.Jet.OLEDB.4.0", "Ölstand 3 m³ " + kWrench},
      {"Jet 4, UTF-16", {jettest::JetFormat::Jet4, jettest::JetTextStorage::Utf16Always}, "Microsoft.Jet.OLEDB.4.0",
       "Ölstand 3 m³ " + kWrench},
      {"ACE 12", {jettest::JetFormat::Ace12}, "Microsoft.ACE.OLEDB.12.0", "Ölstand 3 m³ " + kWrench},
      {"Jet 3 in code page 1252", {jettest::JetFormat::Jet3}, "Microsoft.Jet.OLEDB.4.0", "Ölstand 3 m³ é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass writes the rows again with that case's options before a fresh connection opens the
    // file.
    Write({{7, 10, core::Date::FromParts(2024, 3, 5), core::Date::FromTime(23, 0, 1), {{100, c.answer}}, "Note"}},
          {{10, 100, 12, 3}}, c.options);
    Connection cnn;
    cnn.Open(AccessString(Mdb(), c.provider));
    // The date and 23:00:01 come back as "3/5/2024" and "11:00:01 PM", the month/day/year and
    // 12-hour forms the rows are read in.
    EXPECT_EQ(Rows(cnn, "SELECT Tbl_Transaction_PDA.ID, Answer1, Notes, Trans_Date, Trans_Time, external_id_logbook "
                        "FROM Tbl_Transaction_PDA INNER JOIN Tbl_Routes_Points_Questions ON "
                        "Tbl_Transaction_PDA.Point_Id = Tbl_Routes_Points_Questions.Point_ID"),
              (std::vector<std::string>{"7|" + c.answer + "|Note|3/5/2024|11:00:01 PM|3"}));
  }
}

TEST_F(AccessValues, TextComparesIgnoringLetterCase) {
  Write({{1, 10, {}, {}, {}, {}, "JDOE", "n"}, {2, 10, {}, {}, {}, {}, "jdoe", "N"}, {3, 10, {}, {}, {}, {}, "Zoë", "Y"}},
        {});
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  // Rows 1 and 2 hold "n" and "N", and both match "N"; row 3's "Y" does not.
  EXPECT_EQ(Rows(cnn, "SELECT ID FROM Tbl_Transaction_PDA WHERE Missed_Point = \"N\" ORDER BY ID"),
            (std::vector<std::string>{"1", "2"}));
  // "ZOË" matches the stored "Zoë", so ignoring letter case reaches letters beyond ASCII.
  EXPECT_EQ(Rows(cnn, "SELECT ID FROM Tbl_Transaction_PDA WHERE Guard in (\"ZOË\") ORDER BY ID"),
            (std::vector<std::string>{"3"}));
  // JDOE and jdoe fold into one distinct Guard and Zoë is the other, which gives 2.
  EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM (SELECT DISTINCT Guard FROM Tbl_Transaction_PDA)"),
            (std::vector<std::string>{"2"}));
}

}  // namespace
