// The snapshot an Access connection reads: one while the file stays as it was, read again when
// it changed, kept in the snapshot folder (or in memory for a small file) and removed when the
// connection closes; a snapshot left by a process that was killed is removed by the clean-up,
// one a running process uses is not. Its statements end when a stop or their timeout says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "AccessFixture.h"
#include "platform/db/DbException.h"
#include "platform/db/InFlightCalls.h"

namespace {

using namespace accesstest;
using platform::db::Connection;
using platform::db::access::SnapshotFile;

class AccessSnapshot : public AccessTest {
 protected:
  ~AccessSnapshot() override { SnapshotFile::InMemoryUpTo(8ll << 20); }
  // Every snapshot in a file, however small the Access file.
  void InFiles() { SnapshotFile::InMemoryUpTo(0); }
  std::vector<Visit> Visits(std::int32_t upTo) const {
    std::vector<Visit> v;
    for (std::int32_t id = 1; id <= upTo; ++id) v.push_back({id, 10, {}, {}, {{100, std::to_string(id)}}});
    return v;
  }
};

TEST_F(AccessSnapshot, OneSnapshotWhileTheFileStaysAsItWasRemovedAtClose) {
  InFiles();
  Write(Visits(3), {{10, 100, 12}});
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  EXPECT_TRUE(SnapshotFiles().empty()) << "made by the first statement that reads a table";
  EXPECT_EQ(Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"3"}));
  const std::vector<std::string> first = SnapshotFiles();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(SnapshotFile::IsSnapshotName(first[0])) << first[0];
  // Another table joins the same snapshot.
  EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Routes_Points_Questions"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(SnapshotFiles(), first);

  // A file that changed is read again, into a snapshot of its own.
  Write(Visits(5), {{10, 100, 12}});
  EXPECT_EQ(Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"5"}));
  const std::vector<std::string> second = SnapshotFiles();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second, first);

  cnn.Close();
  EXPECT_TRUE(SnapshotFiles().empty());
}

TEST_F(AccessSnapshot, ASmallFileIsSnapshotInMemory) {
  Write(Visits(3), {{10, 100, 12}});
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(SnapshotFiles().empty());
}

// The desktop program and the service may run on one folder: the clean-up at a start takes only
// the snapshots no process holds.
TEST_F(AccessSnapshot, TheCleanUpRemovesLeftoversOnlyAndKeepsSnapshotsInUse) {
  InFiles();
  Write(Visits(3), {{10, 100, 12}});
  Connection mine;
  mine.Open(AccessString(Mdb()));
  Rows(mine, "SELECT MAX(ID) FROM Tbl_Transaction_PDA");
  const std::vector<std::string> inUse = SnapshotFiles();
  ASSERT_EQ(inUse.size(), 1u);

  // Another process's snapshot in use, and one left by a process that was killed.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    {
      SnapshotFile held(Snapshots());
      char c = 'r';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
    }
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const pid_t killed = ::fork();
  if (killed == 0) {
    SnapshotFile left(Snapshots());
    ::_exit(0);  // no destructor runs: as after a kill
  }
  ::waitpid(killed, nullptr, 0);
  const std::string unrelated = Snapshots() + "/AccessSnapshot_notes.txt";
  std::ofstream(unrelated) << "not a snapshot";
  ASSERT_EQ(SnapshotFiles().size(), 4u);

  const std::vector<SnapshotFile::Leftover> removed = SnapshotFile::RemoveLeftovers(Snapshots());
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_TRUE(removed[0].removed) << removed[0].error;
  EXPECT_NE(removed[0].path.find("AccessSnapshot_" + std::to_string(killed) + "_"), std::string::npos)
      << removed[0].path;
  EXPECT_EQ(SnapshotFiles().size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(unrelated));
  // Both snapshots in use work on.
  EXPECT_EQ(Rows(mine, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"3"}));
  (void)!::write(release[1], &c, 1);
  ::waitpid(other, nullptr, 0);
  mine.Close();
  EXPECT_EQ(SnapshotFiles(), (std::vector<std::string>{"AccessSnapshot_notes.txt"}));
}

// The snapshot folder is the program's own: a link in its place (to a folder holding a file of a
// snapshot's name, say) is never written through nor cleaned up through; the statement fails
// naming the folder, and the import is held as for any snapshot that cannot be made.
TEST_F(AccessSnapshot, ALinkAtTheSnapshotFolderIsNeitherWrittenNorCleanedThrough) {
  InFiles();
  Write(Visits(3), {{10, 100, 12}});
  const std::string elsewhere = folder.File("elsewhere");
  std::filesystem::create_directories(elsewhere);
  const std::string bait = elsewhere + "/AccessSnapshot_1_abcdef.sqlite";
  std::ofstream(bait) << "not ours";
  std::filesystem::remove_all(Snapshots());
  std::filesystem::create_directory_symlink(elsewhere, Snapshots());

  EXPECT_TRUE(SnapshotFile::RemoveLeftovers(Snapshots()).empty());
  Connection cnn;
  cnn.Open(AccessString(Mdb()));
  try {
    Rows(cnn, "SELECT MAX(ID) FROM Tbl_Transaction_PDA");
    ADD_FAILURE() << "a snapshot was made through the link";
  } catch (const platform::db::DbException& e) {
    EXPECT_NE(std::string(e.what()).find(Snapshots()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("it is a link or no folder"), std::string::npos) << e.what();
  }
  std::vector<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) there.push_back(entry.path().string());
  EXPECT_EQ(there, std::vector<std::string>{bait});
}

class AccessLongStatement : public AccessSnapshot {
 protected:
  void SetUp() override {
    Write(Visits(1200), {{10, 100, 12}});
    cnn.Open(AccessString(Mdb()));
    Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA");  // the snapshot is made
  }
  // Runs far longer than any timeout here: every triple of transactions.
  static constexpr const char* kLong =
      "SELECT COUNT(*) FROM Tbl_Transaction_PDA a, Tbl_Transaction_PDA b, Tbl_Transaction_PDA c "
      "WHERE a.Answer1 <> b.Answer1 || c.Answer1";
  Connection cnn;
};

TEST_F(AccessLongStatement, ItsTimeoutEndsIt) {
  cnn.CommandTimeout(1);
  const auto [state, text] = Failure([&] { cnn.Execute(kLong); });
  EXPECT_EQ(state, "HYT00") << text;
  EXPECT_NE(text.find("1 seconds"), std::string::npos) << text;
  EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"1200"}));
}

TEST_F(AccessLongStatement, AStopEndsIt) {
  cnn.CommandTimeout(0);  // only the stop ends it
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      platform::db::InFlightCalls::CancelRunning();
      std::this_thread::yield();
    }
  });
  const auto [state, text] = Failure([&] { cnn.Execute(kLong); });
  done = true;
  watcher.join();
  EXPECT_EQ(state, "57014") << text;
  EXPECT_EQ(Rows(cnn, "SELECT COUNT(*) FROM Tbl_Transaction_PDA"), (std::vector<std::string>{"1200"}));
}

}  // namespace
