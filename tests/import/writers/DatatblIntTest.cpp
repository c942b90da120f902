// The daily value table's procedures as the writer calls them, against a facility database.
#include <gtest/gtest.h>

#include "FacilityFixture.h"
#include "core/RuntimeError.h"
#include "import/writers/DatatblInt.h"

using core::Date;
using core::Value;

namespace {

// Each test gets a DatatblInt already connected to the facility connection, and kDay, 2024-03-05
// at midnight, as the day most seeks and writes address.
class DatatblIntTest : public FacilityTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first so that cn_ is open before table_.Connect binds to it.
    FacilityTest::SetUp();
    table_.Connect(cn_);
  }
  DatatblInt table_;
  const Date kDay = At(2024, 3, 5);
};

// A seek that finds no row leaves the value, text, user, stamp and status as the caller passed
// them, but sets forced to 0.
TEST_F(DatatblIntTest, ASeekWithoutARowLeavesTheCallersValuesButForcedBecomesZero) {
  // NoMatch already reads true on a freshly connected table, before any seek has run.
  EXPECT_TRUE(table_.NoMatch());  // before any seek
  double value = 99.5;
  std::string text = "keep";
  Value user("someone"), stamp(At(2020, 1, 1)), forced(std::int32_t{7}), status(std::int32_t{3});
  table_.SeekDateVarId(kDay, 42, value, text, &user, &stamp, &forced, &status);
  EXPECT_TRUE(table_.NoMatch());
  EXPECT_EQ(value, 99.5);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(user.Text(), "someone");
  EXPECT_EQ(stamp.ToDate(), At(2020, 1, 1));
  // Forced is the only output a miss overwrites: 7 in, 0 out.
  EXPECT_EQ(forced.ToLong(), 0);
  EXPECT_EQ(status.ToLong(), 3);
}

TEST_F(DatatblIntTest, AFoundRowComesBackTrimmedWithNullsReadAsTheirDefaults) {
  ASSERT_TRUE(Exec(
      "insert into datatbl (varid, datestamp, curvalue, textvalue, audituser, audittimestamp, status, forced) values "
      "(42, '2024-03-05', 7.25, '  padded  ', '  OPER ', '2024-03-06 10:11:12', 2, 1),"
      "(42, '2024-03-06', -1, null, null, null, 0, 0)"));
  // The first case seeks at 14:35 and still finds the row stored for midnight of that day, so only
  // the day counts. The second case reads stored Nulls as an empty text and user, the zero Date
  // and status and forced 0.
  struct Case {
    Date day;
    double value;
    const char* text;
    const char* user;
    Date stamp;
    std::int32_t status, forced;
  } cases[] = {
      {At(2024, 3, 5, 14, 35), 7.25, "padded", "OPER", At(2024, 3, 6, 10, 11, 12), 2, 1},
      {At(2024, 3, 6), -1, "", "", Date(), 0, 0},
  };
  for (const Case& c : cases) {
    double value = 0;
    std::string text = "before";
    Value user, stamp, forced, status;
    table_.SeekDateVarId(c.day, 42, value, text, &user, &stamp, &forced, &status);
    EXPECT_FALSE(table_.NoMatch()) << c.text;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(user.Text(), c.user);
    // The stamp is of kind Date even when the stored value is Null.
    EXPECT_EQ(stamp.GetKind(), Value::Kind::Date);
    EXPECT_TRUE(SameInstant(stamp.ToDate(), c.stamp)) << c.text;
    EXPECT_EQ(status.ToLong(), c.status);
    EXPECT_EQ(forced.ToLong(), c.forced);
  }
}

// A found row whose value is Null is a row of unknown value: it is found, the caller's value is
// kept, and a status change never writes it back as some number.
TEST_F(DatatblIntTest, AFoundRowWithoutAValueIsFoundWithItsValueUnknown) {
  ASSERT_TRUE(Exec(
      "insert into datatbl (varid, datestamp, curvalue, textvalue, status) values (42, '2024-03-05', null, 'x', 2)"));
  double value = 1;
  std::string text = "mine";
  Value status;
  // Outputs the test does not need are passed as nullptr.
  table_.SeekDateVarId(kDay, 42, value, text, nullptr, nullptr, nullptr, &status);
  EXPECT_FALSE(table_.NoMatch());
  EXPECT_EQ(value, 1);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(status.ToLong(), 2);

  // The status change from 2 to 3 writes nothing here, so the stored status stays 2 and curvalue
  // stays Null.
  table_.SetStatus(kDay, 42, 3);
  EXPECT_EQ(Scalar("select status from datatbl where varid=42").ToLong(), 2);
  EXPECT_TRUE(Scalar("select curvalue from datatbl where varid=42").IsNull());
}

TEST_F(DatatblIntTest, WriteStoresWithTheValuesOwnAuditUserAndStatusZeroWhenNoneIsGiven) {
  // The stored status 3 must come back as 0 after the write without a status. This shows that such
  // a write stores status 0 and replaces this row.
  ASSERT_TRUE(Exec("insert into datatbl (varid, datestamp, curvalue, status) values (42, '2024-03-05', 1, 3)"));
  table_.WriteData(kDay, 42, 8.5, "eight", "OPERATOR1");
  // A write that gives a status, here 4, stores that status.
  table_.WriteData(At(2024, 3, 7), 42, 2, "", "OPERATOR2", 4);
  EXPECT_EQ(Scalar("select status from datatbl where varid=42 and datestamp='2024-03-05'").ToLong(), 0);
  EXPECT_EQ(Scalar("select curvalue from datatbl where varid=42 and datestamp='2024-03-05'").ToDouble(), 8.5);
  EXPECT_EQ(Scalar("select textvalue from datatbl where varid=42 and datestamp='2024-03-05'").Text(), "eight");
  EXPECT_EQ(Scalar("select audituser from datatbl where varid=42 and datestamp='2024-03-05'").Text(), "OPERATOR1");
  EXPECT_EQ(Scalar("select status from datatbl where varid=42 and datestamp='2024-03-07'").ToLong(), 4);
}

TEST_F(DatatblIntTest, DeleteAndForcedCarryTheModuleAuditUser) {
  // SetForced stamps the row with the program context's writeAsUser, WRITER, in place of the OPER
  // that WriteData stored.
  program_.Context().writeAsUser = "WRITER";
  table_.WriteData(kDay, 42, 1, "", "OPER");
  table_.SetForced(kDay, 42, 1);
  EXPECT_EQ(Scalar("select forced from datatbl where varid=42").ToLong(), 1);
  EXPECT_EQ(Scalar("select audituser from datatbl where varid=42").Text(), "WRITER");
  // deletedtbl removes the day's row, so the table ends empty.
  table_.deletedtbl(kDay, 42);
  EXPECT_EQ(Count("datatbl"), 0);
}

TEST_F(DatatblIntTest, SetStatusRewritesOnlyAChangedStatus) {
  ASSERT_TRUE(
      Exec("insert into datatbl (varid, datestamp, curvalue, textvalue, audituser, status) values "
           "(42, '2024-03-05', 5.5, 'five', 'OPER', 2)"));
  // Asking for the status the row already holds leaves the row untouched, so its audit user stays
  // OPER.
  table_.SetStatus(kDay, 42, 2);
  EXPECT_EQ(Scalar("select audituser from datatbl where varid=42").Text(), "OPER");  // nothing written

  // A changed status rewrites the row but keeps its value and text. The audit user becomes
  // VIA_K30418, the one SetForced also writes in the interval tables' test.
  table_.SetStatus(kDay, 42, 3);
  EXPECT_EQ(Scalar("select status from datatbl where varid=42").ToLong(), 3);
  EXPECT_EQ(Scalar("select curvalue from datatbl where varid=42").ToDouble(), 5.5);
  EXPECT_EQ(Scalar("select textvalue from datatbl where varid=42").Text(), "five");
  EXPECT_EQ(Scalar("select audituser from datatbl where varid=42").Text(), "VIA_K30418");

  // For a day without a row, SetStatus adds none, so the count stays 1.
  table_.SetStatus(At(2024, 3, 9), 42, 1);  // no row: nothing
  EXPECT_EQ(Count("datatbl"), 1);
}

// Each call made before Connect throws a RuntimeError. The seek is checked for number 91, the
// others only for the type of the error.
TEST(DatatblIntUnconnected, EveryCallBeforeConnectIsError91) {
  DatatblInt table;
  double value = 0;
  std::string text;
  try {
    table.SeekDateVarId(Date(45000), 1, value, text);
    FAIL() << "no error";
  } catch (const core::RuntimeError& e) {
    EXPECT_EQ(e.Number(), 91);
  }
  EXPECT_THROW(table.WriteData(Date(45000), 1, 0, "", ""), core::RuntimeError);
  EXPECT_THROW(table.deletedtbl(Date(45000), 1), core::RuntimeError);
  EXPECT_THROW(table.SetForced(Date(45000), 1, 1), core::RuntimeError);
}

}  // namespace
