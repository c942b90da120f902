// Every way an Access source fails is one error that names the file and the reason in the
// program's own words, with a SQLSTATE that FailureClass takes for whose fault it is: a file
// gone or unreadable is the link's, a wrong file configured or a missing table or column the
// database's structure.
#include <gtest/gtest.h>

#include <fstream>

#include "AccessFixture.h"
#include "platform/db/Command.h"
#include "platform/db/FailureClass.h"

namespace {

using namespace accesstest;
using platform::db::ClassifyFailure;
using platform::db::Connection;
using platform::db::DbException;
using platform::db::FailureClass;

struct Expected {
  std::string state;
  FailureClass failure;
  std::vector<std::string> mentions;  // parts of the description
};

void Check(const DbException& e, const Expected& x, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(e.Errors().size(), 1u);
  EXPECT_EQ(e.Errors().front().SqlState(), x.state) << e.Description();
  EXPECT_EQ(ClassifyFailure(e), x.failure) << e.Description();
  EXPECT_EQ(e.LinkBroken(), x.failure == FailureClass::Transient && x.state.rfind("08", 0) == 0);
  for (const std::string& m : x.mentions) EXPECT_NE(e.Description().find(m), std::string::npos) << e.Description();
}

class AccessFailures : public AccessTest {
 protected:
  void WriteSound() { Write({{1, 10, {}, {}, {{100, "1"}}}}, {{10, 100, 12}}); }

  // Patches bytes of the file in place.
  void Patch(std::size_t at, const std::string& bytes) {
    std::fstream f(Mdb(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(AccessFailures, OpeningNamesTheFileAndTheReason) {
  const std::string notJet = folder.File("notes.txt");
  std::ofstream(notJet) << std::string(4096, 'x');
  const struct {
    const char* what;
    std::string path;
    std::function<void()> prepare;
    Expected expected;
  } cases[] = {
      {"no file at the path", folder.File("gone.mdb"), [] {},
       {"08001", FailureClass::Transient, {folder.File("gone.mdb"), "does not exist"}}},
      {"no data source", "", [] {}, {"08001", FailureClass::Transient, {"No Access file is named"}}},
      {"a folder", folder.File("temp"), [&] { std::filesystem::create_directories(Snapshots()); },
       {"08001", FailureClass::Transient, {folder.File("temp"), "folder"}}},
      {"a drive letter", "e:\\derared\\myDERARED.mdb", [] {},
       {"3D000", FailureClass::Structure, {"e:\\derared\\myDERARED.mdb", "local path or a mounted share"}}},
      {"a Windows share", "\\\\server\\share\\x.mdb", [] {},
       {"3D000", FailureClass::Structure, {"\\\\server\\share\\x.mdb", "local path or a mounted share"}}},
      {"not an Access file", notJet, [] {}, {"3D000", FailureClass::Structure, {notJet, "not an Access database"}}},
      {"a version the reader does not read", Mdb(), [&] {
         WriteSound();
         Patch(0x14, "\x30");
       },
       {"3D000", FailureClass::Structure, {Mdb(), "version"}}},
      {"an encrypted database", Mdb(), [&] {
         jettest::JetFileOptions options;
         options.encrypted = true;
         Write({{1, 10}}, {}, options);
       },
       {"3D000", FailureClass::Structure, {Mdb(), "encrypted"}}},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    c.prepare();
    Connection cnn;
    try {
      cnn.Open(AccessString(c.path));
      ADD_FAILURE() << c.what << ": opened";
    } catch (const DbException& e) {
      Check(e, c.expected, c.what);
      EXPECT_EQ(cnn.Errors().size(), 1u) << c.what;
    }
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "neither libmdb nor SQLite says a word of their own";
}

TEST_F(AccessFailures, StatementsNameWhatTheFileLacks) {
  WriteSound();
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  platform::db::Command proc;
  proc.ActiveConnection(cnn);
  proc.CommandType(platform::db::adCmdStoredProc);
  proc.CommandText("writedtbl");
  const struct {
    const char* what;
    std::function<void()> run;
    Expected expected;
  } cases[] = {
      {"a table the file lacks", [&] { cnn.Execute("SELECT ID FROM Tbl_Transaction_PDA_Old"); },
       {"42S02", FailureClass::Structure, {Mdb(), "no table Tbl_Transaction_PDA_Old"}}},
      {"a column the table lacks",
       [&] { cnn.Execute("SELECT Tbl_Transaction_PDA.Answer11 FROM Tbl_Transaction_PDA"); },
       {"42S22", FailureClass::Structure, {Mdb(), "no column Tbl_Transaction_PDA.Answer11"}}},
      {"a statement the snapshot cannot run", [&] { cnn.Execute("SELECT ID FROM Tbl_Transaction_PDA WHERE"); },
       {"42000", FailureClass::Value, {Mdb(), "cannot be run"}}},
      {"a date literal that is no date",
       [&] { cnn.Execute("SELECT ID FROM Tbl_Transaction_PDA WHERE Trans_Date > #13/45/2024#"); },
       {"42000", FailureClass::Value, {Mdb(), "#13/45/2024#"}}},
      {"a text literal left open", [&] { cnn.Execute("SELECT ID FROM Tbl_Transaction_PDA WHERE Guard = \"x"); },
       {"42000", FailureClass::Value, {Mdb(), "no closing \""}}},
      {"a statement that would change the file", [&] { cnn.Execute("DELETE FROM Tbl_Transaction_PDA"); },
       {"HYC00", FailureClass::Value, {Mdb(), "only read"}}},
      {"a stored procedure", [&] { proc.Execute(); }, {"HYC00", FailureClass::Value, {"stored procedures"}}},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": ran";
    } catch (const DbException& e) {
      Check(e, c.expected, c.what);
    }
    // The connection goes on.
    EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"1"})) << c.what;
  }
}

// The alive check says whether the file is still there, and a file gone is a lost link.
TEST_F(AccessFailures, AFileGoneAfterOpeningIsALostLink) {
  WriteSound();
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  EXPECT_EQ(Rows(cnn, "SELECT 1"), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(cnn.LinkBroken());
  std::filesystem::rename(Mdb(), folder.File("moved.mdb"));
  EXPECT_TRUE(cnn.LinkBroken());
  for (const char* sql : {"SELECT 1", "SELECT MAX(ID) FROM Tbl_Transaction_PDA"}) {
    try {
      cnn.Execute(sql);
      ADD_FAILURE() << sql << ": ran";
    } catch (const DbException& e) {
      Check(e, {"08S01", FailureClass::Transient, {Mdb(), "does not exist"}}, sql);
    }
  }
  // Back at its place, it is read again.
  std::filesystem::rename(folder.File("moved.mdb"), Mdb());
  EXPECT_EQ(Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"1"}));
}

// A file put in the place of the Access file that is no Access file at all: a wrong file, once
// it has stayed so through every read (a writer's half-written header would have passed).
TEST_F(AccessFailures, AFileReplacedByAnotherKindIsAWrongFile) {
  WriteSound();
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  const std::string other = folder.File("other.txt");
  std::ofstream(other) << std::string(8192, 'x');
  std::filesystem::rename(other, Mdb());
  try {
    cnn.Execute("SELECT MAX(ID) FROM Tbl_Transaction_PDA");
    ADD_FAILURE() << "ran";
  } catch (const DbException& e) {
    Check(e, {"3D000", FailureClass::Structure, {Mdb(), "not an Access database"}}, "replaced");
  }
}

}  // namespace
