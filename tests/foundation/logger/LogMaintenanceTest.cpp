/*
 * Tests the logger's log maintenance: LSM_Init sets how many days logs are kept and writes an
 * announcement, and LSM_Run removes old log files from the log folder. The fixture's stopped clock
 * decides when maintenance may run again, and the age of each file comes from its modification
 * time, which the helpers set. The tests check several rules. Keep days are clamped to a range. A
 * run happens at most once per clock hour. Only files whose names match the logger's log name
 * pattern are removed, and the file being written is never removed. A removal line counts the
 * files removed and the space freed.
 */
#include <unistd.h>

#include <cstdio>

#include "core/Text.h"
#include "foundation/logger/LoggerFixture.h"

namespace loggertest {
namespace {

using Strings = std::vector<std::string>;

class LogMaintenance : public LoggerFixture {
 protected:
  // Files the logger writes carry the real time, so the stopped clock starts in
  // the current hour: they are never old enough to be removed.
  void SetUp() override {
    LoggerFixture::SetUp();
    clock.Set(InThisHour(0, 5, 9));
  }
  static core::Date InThisHour(int hoursLater, int minute, int second) {
    // Reads the real system clock, not the fixture's stopped clock, so the hour matches the one
    // the logger uses to stamp the files it writes.
    const core::Date::Parts p = core::SystemClock::Instance().Now().Split();
    return core::Date::FromParts(p.year, p.month, p.day, p.hour + hoursLater, minute, second);
  }
  // The name of a log opened at 10:00:00 on the nth of November 2026.
  static std::string LogName(int n, const std::string& postfix = "_ntservice") {
    char name[64];
    // For example, n = 3 gives "11_03_2026__10_00_00_ntservice.log". The %02d padding matters
    // because names with a one-digit field are not logs.
    std::snprintf(name, sizeof name, "11_%02d_2026__10_00_00%s.log", n, postfix.c_str());
    return name;
  }
  // A file in the log folder last written the given number of days before now.
  std::string OldFile(const std::string& name, double daysOld, std::size_t bytes = 10) {
    const std::string path = logDir + "/" + name;
    WriteFile(path, bytes);
    // The modification time is set after writing, because writing the file stamps it with the
    // current time.
    SetModified(path, DaysAgo(daysOld));
    return path;
  }
  std::string Announcement(int days) const {
    // The announcement shows the folder in upper case, so the expected text must convert logDir
    // the same way.
    return "Logs in '" + core::UCase(logDir) + "' will be removed after they are older than " +
           std::to_string(days) + " days.";
  }
  // The lines written after LSM_Init's announcement.
  Strings TextsAfterInit() const {
    Strings t = Texts();
    // On an empty log there is nothing to drop, so the erase is skipped.
    if (!t.empty()) t.erase(t.begin());
    return t;
  }
};

TEST_F(LogMaintenance, KeepDaysAreClampedAndAnnouncedWithTheFolderInUpperCase) {
  struct Case {
    std::int16_t asked, kept;
  };
  // Values below 7 rise to 7 and values above 1000 fall to 1000. For example, asked 3 keeps 7: a
  // file 7 days and 1 hour old goes, and one 7 days less 1 hour old stays.
  const Case cases[] = {{3, 7}, {-5, 7}, {7, 7}, {30, 30}, {1000, 1000}, {2000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LSM_Init(" << c.asked << ")");
    // 1.0 / 24 is one hour expressed in days, so each pair of files sits just either side of the
    // limit.
    const std::string removed = OldFile(LogName(1), c.kept + 1.0 / 24);
    const std::string kept = OldFile(LogName(2, "_interactive"), c.kept - 1.0 / 24);
    clock.AdvanceSeconds(3600);  // a new clock hour for every case
    logger->LSM_Init(c.asked);
    EXPECT_EQ(LastText(), Announcement(c.kept));
    logger->LSM_Run();
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(kept));
    // The kept file is deleted by hand so that the next case starts with an empty folder.
    fs::remove(kept);
  }
}

TEST_F(LogMaintenance, RunsAtMostOncePerClockHour) {
  logger->LSM_Init(7);
  const std::string first = OldFile(LogName(1), 10);
  logger->LSM_Run();
  EXPECT_FALSE(fs::exists(first));

  const std::string second = OldFile(LogName(2), 10);
  // 0:59:59 is still in the hour of the first run (0:05:09), so this run does nothing and the
  // second file survives.
  clock.Set(InThisHour(0, 59, 59));
  logger->LSM_Run();
  EXPECT_TRUE(fs::exists(second));

  clock.Set(InThisHour(1, 0, 0));
  logger->LSM_Run();
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(LogMaintenance, RemovalLineCountsFilesAndKilobytesFreed) {
  struct Case {
    std::vector<std::size_t> sizes;
    std::string line;
  };
  // Kilobytes are bytes / 1024 with two decimals and thousands grouping. For example, 6000 / 1024
  // = 5.859 gives 5.86, and 2048000 / 1024 gives 2,000.00. A zero-byte file still counts as one
  // log.
  const Case cases[] = {
      {{1000, 2000, 3000}, "Removed 3 logs. Freed 5.86 kB of disk space."},
      {{2048000}, "Removed 1 logs. Freed 2,000.00 kB of disk space."},
      {{0}, "Removed 1 logs. Freed 0.00 kB of disk space."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Every file is 8 days old, just past the 7 days kept.
    for (std::size_t i = 0; i < c.sizes.size(); ++i) OldFile(LogName(static_cast<int>(i) + 1), 8, c.sizes[i]);
    clock.AdvanceSeconds(3600);
    logger->LSM_Init(7);
    logger->LSM_Run();
    EXPECT_EQ(TextsAfterInit(), Strings{c.line});
    logger->closeLog();
    // A new second makes the next case open a fresh file, since reopening within the same second
    // appends to the old one.
    clock.AdvanceSeconds(1);
  }
}

TEST_F(LogMaintenance, WritesTheRemovalLineWhateverTheVerbosityAndNothingWhenNothingWasRemoved) {
  // Verbosity 0 must not suppress the removal line.
  logger->Verbosity(0);
  // A file 6 days old is within the 7 days kept, so nothing is removed and no line is written.
  OldFile(LogName(1), 6);
  logger->LSM_Init(7);
  logger->LSM_Run();
  EXPECT_EQ(TextsAfterInit(), Strings{});

  OldFile(LogName(2), 8, 1024);
  // A second run needs a new clock hour.
  clock.AdvanceSeconds(3600);
  logger->LSM_Run();
  EXPECT_EQ(TextsAfterInit(), Strings{"Removed 1 logs. Freed 1.00 kB of disk space."});
}

TEST_F(LogMaintenance, DoesNothingBeforeInit) {
  // Even a file 400 days old stays without LSM_Init, and no log file is opened.
  const std::string old = OldFile(LogName(1), 400);
  logger->LSM_Run();
  EXPECT_TRUE(fs::exists(old));
  EXPECT_EQ(logger->CurrentFilePath(), "");
}

// The log folder holds the logs and whatever else was put there (it may be a link to a folder
// under /var/log that other programs use too): only the logs go, whatever the age of the rest.
TEST_F(LogMaintenance, RemovesOnlyOldLogsOfTheFolderItselfAlsoThroughALinkAtItsName) {
  struct Name {
    std::string name;
    bool isLog;
  };
  const std::vector<Name> names = {
      {LogName(1, "_ntservice"), true},
      {LogName(2, "_interactive"), true},
      {"other.txt", false},
      {"report.pdf", false},
      {"backup.tar", false},
      {"notes.log", false},
      {LogName(3, "_backup"), false},
      {LogName(4) + ".gz", false},
      {"x" + LogName(5), false},
      {"13_01_2026__10_00_00_ntservice.log", false},  // no month 13
      {"11_01_2026__24_00_00_ntservice.log", false},  // no hour 24
      {"11_1_2026__10_00_00_ntservice.log", false},
      {".11_01_2026__10_00_00_ntservice.log", false},
  };
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "log is a link to a folder elsewhere" : "log is a folder");
    logger.emplace(root, "k30418", clock);
    logger->Enabled(true);
    // On the second pass this also removes the link left from the first, so the folder can be
    // recreated.
    fs::remove_all(logDir);
    const std::string elsewhere = root + "/var-log";
    fs::remove_all(elsewhere);
    if (throughLink) {
      fs::create_directory(elsewhere);
      // The log folder's name becomes a link to a folder outside it.
      fs::create_directory_symlink(elsewhere, logDir);
    }
    logger->LogPath(logDir);
    logger->Postfix("_ntservice");
    // Writing first opens the current log, so "open log" is its first line and that file is
    // present during maintenance.
    logger->WriteLog("open log");
    for (const Name& n : names) OldFile(n.name, 30);
    // Not one of ours either, whatever their names: a subfolder, a link to a file elsewhere.
    fs::create_directory(logDir + "/" + LogName(6));
    SetModified(logDir + "/" + LogName(6), DaysAgo(30));
    const std::string outside = root + "/" + LogName(7);
    WriteFile(outside, 10);
    SetModified(outside, DaysAgo(30));
    // A link named like a log, pointing at an old file outside the folder. Neither the link nor
    // its target may be removed.
    ASSERT_EQ(::symlink(outside.c_str(), (logDir + "/" + LogName(8)).c_str()), 0);

    logger->LSM_Init(7);  // a new logger: its first maintenance runs
    logger->LSM_Run();

    for (const Name& n : names) EXPECT_EQ(fs::exists(logDir + "/" + n.name), !n.isLog) << n.name;
    EXPECT_TRUE(fs::is_directory(logDir + "/" + LogName(6)));
    EXPECT_TRUE(fs::is_symlink(logDir + "/" + LogName(8)));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_EQ(fs::is_symlink(logDir), throughLink);
    // The log itself is still written where the link points.
    EXPECT_EQ(fs::path(logger->CurrentFilePath()).parent_path(), fs::path(logDir));
    // Two 10-byte logs free 20 / 1024 = 0.0195 kB, shown as 0.02.
    EXPECT_EQ(Texts(), (Strings{"open log", Announcement(7), "Removed 2 logs. Freed 0.02 kB of disk space."}));
    // Dropping the logger closes its file before the next pass removes the folder.
    logger.reset();
  }
}

TEST_F(LogMaintenance, TellsTheNamesOfItsLogs) {
  logger->Prefix("svc-");
  logger->Postfix("_nightly");
  // Logs carry the configured prefix and end in _nightly, _ntservice or _interactive. A missing
  // prefix or postfix, an upper-case extension, a one-digit field, month 00 and minute 60 are all
  // rejected.
  for (const auto& [name, isLog] : std::vector<std::pair<std::string, bool>>{
           {"svc-12_08_2026__14_05_09_nightly.log", true},
           {"svc-12_08_2026__14_05_09_ntservice.log", true},
           {"svc-12_08_2026__14_05_09_interactive.log", true},
           {"12_08_2026__14_05_09_nightly.log", false},
           {"svc-12_08_2026__14_05_09.log", false},
           {"svc-12_08_2026__14_05_09_nightly.LOG", false},
           {"svc-12_08_2026__14_5_09_nightly.log", false},
           {"svc-00_08_2026__14_05_09_nightly.log", false},
           {"svc-12_08_2026__14_60_09_nightly.log", false},
       })
    EXPECT_EQ(logger->IsLogFileName(name), isLog) << name;
  logger->WriteLog("a line");
  // The name the logger gives its own file must pass its own test.
  EXPECT_TRUE(logger->IsLogFileName(fs::path(logger->CurrentFilePath()).filename().string()));
}

TEST_F(LogMaintenance, NeverRemovesTheFileItIsWritingTo) {
  logger->WriteLog("started long ago");
  logger->LSM_Init(7);
  const std::string current = logger->CurrentFilePath();
  // The open file is backdated well past the limit, so only the rule about the current file keeps
  // it.
  SetModified(current, DaysAgo(30));
  logger->LSM_Run();
  logger->WriteLog("still here");

  EXPECT_EQ(logger->CurrentFilePath(), current);
  // No removal line appears, because nothing was removed.
  EXPECT_EQ(Texts(), (Strings{"started long ago", Announcement(7), "still here"}));
}

TEST_F(LogMaintenance, FileHelpers) {
  const std::string file = logDir + "/sized.log";
  WriteFile(file, 1234);
  const core::Date when = core::Date::FromParts(2026, 11, 3, 7, 8, 9);
  SetModified(file, when);
  EXPECT_EQ(logger->GetLastModifiedFileTime(file), when);
  EXPECT_EQ(logger->GetFileSizeInBytes(file), 1234);

  const std::string missing = logDir + "/missing.log";
  // For a missing file, the modification time falls back to the clock's now and the size to 0.
  EXPECT_EQ(logger->GetLastModifiedFileTime(missing), clock.Now());
  EXPECT_EQ(logger->GetFileSizeInBytes(missing), 0);

  EXPECT_TRUE(logger->KillFileAndDiscardError(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(logger->KillFileAndDiscardError(file));
  fs::create_directory(logDir + "/folder");
  // Deleting a folder fails, and the folder stays.
  EXPECT_FALSE(logger->KillFileAndDiscardError(logDir + "/folder"));
  EXPECT_TRUE(fs::is_directory(logDir + "/folder"));
}

}  // namespace
}  // namespace loggertest
