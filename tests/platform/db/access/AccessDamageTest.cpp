// An Access file caught while it is written is never read wrong in silence: a copy that meets a
// torn page, a page of another table, a short file, a broken long-value chain or a row whose
// auto-number is Null is read again after a pause, and fails as a lost link, naming the file
// and the damage, only when it stays so; a stop cuts the pauses short.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>

#include <atomic>
#include <thread>

#include "AccessFixture.h"
#include "platform/db/FailureClass.h"
#include "platform/db/InFlightCalls.h"

namespace {

using namespace accesstest;
using platform::db::Connection;
using platform::db::DbException;

const std::string kAnswers =
    std::string("SELECT Tbl_Transaction_PDA.ID, Tbl_Transaction_PDA.Notes") + kJoin + "ORDER BY Tbl_Transaction_PDA.ID";

class AccessDamage : public AccessTest {
 protected:
  // Enough transactions for several data pages, one with a Memo over several pages.
  std::vector<Visit> Visits() const {
    std::vector<Visit> visits;
    for (std::int32_t id = 1; id <= 300; ++id) visits.push_back({id, 10, {}, {}, {{100, std::to_string(id)}}});
    visits[149].notes = std::string(20000, 'm');
    return visits;
  }
  jettest::JetFileLayout WriteSound() { return Write(Visits(), {{10, 100, 12}}); }
  const jettest::JetTableLayout& Transactions(const jettest::JetFileLayout& layout) const {
    return layout.tables.at(0);
  }
};

TEST_F(AccessDamage, DamageThatStaysIsALostLinkNamingTheFileAndWhat) {
  const struct {
    const char* what;
    std::function<void(const jettest::JetFileLayout&)> damage;
    const char* mentions;
  } cases[] = {
      {"a torn data page",
       [&](const jettest::JetFileLayout& l) { jettest::TearPage(Mdb(), Transactions(l).dataPages.at(1)); },
       "Tbl_Transaction_PDA"},
      {"a page of another table",
       [&](const jettest::JetFileLayout& l) {
         jettest::SetPageOwner(Mdb(), Transactions(l).dataPages.at(0), l.tables.at(1).definitionPage);
       },
       "Tbl_Transaction_PDA"},
      {"a file that ends before its pages do",
       [&](const jettest::JetFileLayout& l) {
         jettest::TruncateFile(Mdb(), std::uint64_t{Transactions(l).dataPages.back()} * l.pageSize + 100);
       },
       "ends before the page does"},
      {"a broken long-value chain",
       [&](const jettest::JetFileLayout& l) { jettest::BreakLongValueChain(Mdb(), l, "Tbl_Transaction_PDA"); },
       "Tbl_Transaction_PDA"},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const jettest::JetFileLayout layout = WriteSound();
    Connection cnn;
    cnn.Open(AccessString(Mdb()));
    c.damage(layout);
    try {
      cnn.Execute(kAnswers);
      ADD_FAILURE() << "read";
    } catch (const DbException& e) {
      EXPECT_EQ(e.Errors().front().SqlState(), "08S01") << e.Description();
      EXPECT_TRUE(e.LinkBroken());
      EXPECT_EQ(platform::db::ClassifyFailure(e), platform::db::FailureClass::Transient);
      const std::string& text = e.Description();
      EXPECT_NE(text.find(Mdb()), std::string::npos) << text;
      EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
      EXPECT_NE(text.find("4 reads"), std::string::npos) << text;
    }
    // Mended, the file is read.
    WriteSound();
    EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"300"}));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "neither libmdb nor SQLite says a word of their own";
}

// A row whose auto-number is Null is no sound row: a writer's half-made row.
TEST_F(AccessDamage, ARowWithoutItsAutoNumberIsDamage) {
  std::vector<jettest::JetTableDef> tables = DeraRedTables(Visits(), {{10, 100, 12}});
  tables[0].rows[7].cells[0] = std::monostate{};
  jettest::WriteJetFile(Mdb(), tables);
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  try {
    cnn.Execute("SELECT MAX(ID) FROM Tbl_Transaction_PDA");
    ADD_FAILURE() << "read";
  } catch (const DbException& e) {
    EXPECT_EQ(e.Errors().front().SqlState(), "08S01") << e.Description();
    EXPECT_NE(e.Description().find(Mdb()), std::string::npos) << e.Description();
  }
}

// The writer finishes while the reader waits: the first read meets a torn page, and the file
// is whole again (put in place as a writer that writes a copy and renames it does) once that
// read has let the file go. The statement then reads the whole file, with no error.
TEST_F(AccessDamage, AFileCaughtMidWriteIsReadOnceTheWriterIsDone) {
  const jettest::JetFileLayout layout = WriteSound();
  const std::string sound = folder.File("sound.mdb");
  std::filesystem::copy_file(Mdb(), sound);
  jettest::TearPage(Mdb(), Transactions(layout).dataPages.at(1));
  Connection cnn;
  cnn.Open(AccessString(Mdb()));

  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, Mdb().c_str(), IN_CLOSE_NOWRITE), 0);
  std::atomic<bool> replaced{false};
  std::thread writer([&] {
    // The reader lets the torn file go when its read has failed; a minute is more than enough.
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 60000) == 1) {
      std::filesystem::rename(sound, Mdb());
      replaced = true;
    }
  });
  std::vector<std::string> rows;
  std::string error;
  try {
    rows = Rows(cnn, "SELECT ID, Answer1 FROM Tbl_Transaction_PDA WHERE ID >= 299 ORDER BY ID");
  } catch (const DbException& e) {
    error = e.Description();
  }
  writer.join();
  ::close(watch);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(error, "");
  EXPECT_EQ(rows, (std::vector<std::string>{"299|299", "300|300"}));
}

// A stop ends a statement that waits between two reads of a damaged file: it is cancelled,
// not left to read on until its reads are spent.
TEST_F(AccessDamage, AStopCutsThePauseBetweenReadsShort) {
  const jettest::JetFileLayout layout = WriteSound();
  jettest::TearPage(Mdb(), Transactions(layout).dataPages.at(1));
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  std::atomic<bool> done{false};
  std::atomic<int> cancels{0};
  std::thread watcher([&] {
    // As the stop watcher does: again and again while the call runs.
    while (!done) {
      if (platform::db::InFlightCalls::CancelRunning()) ++cancels;
      std::this_thread::yield();
    }
  });
  const auto [state, text] = Failure([&] { cnn.Execute(kAnswers); });
  done = true;
  watcher.join();
  EXPECT_GT(cancels, 0);
  EXPECT_EQ(state, "57014") << text;
  EXPECT_NE(text.find(Mdb()), std::string::npos) << text;
}

}  // namespace
