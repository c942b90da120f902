/*
 * Tests how the logger writes its file. The file name comes from the time it was opened, with
 * prefix and postfix, and each line gets a time stamp. The tests cover filtering by verbosity,
 * disabling, closing and reopening, the switch to a new file after midnight, the handle file in
 * service mode, and creation of the log folder. Lines the log cannot take while its folder is
 * missing go to a journal callback, and a summary appears once writing works again. Every text is
 * escaped and cut to one bounded line, and password values are masked in both the log and the
 * journal.
 */
#include <vector>

#include "foundation/logger/LoggerFixture.h"

namespace loggertest {
namespace {

using Strings = std::vector<std::string>;

// As the expected names show, the fixture clock starts at 14:05:09 on 8 December 2026, and the
// logger writes no postfix unless one is set.
class LogWriting : public LoggerFixture {};

TEST_F(LogWriting, NamesTheFileAfterItsOpeningTimeAndStampsEachLine) {
  struct Case {
    core::Date opened;
    std::string prefix, postfix, fileName, stamp;
  };
  // The name is the month, day and year, then two underscores, then the hour, minute and second,
  // all zero-padded. An empty postfix ends the name at the seconds.
  const Case cases[] = {
      {core::Date::FromParts(2026, 12, 8, 14, 5, 9), "", "_ntservice", "12_08_2026__14_05_09_ntservice.log",
       "14:05:09"},
      {core::Date::FromParts(2027, 1, 2, 9, 3, 4), "pre_", "_interactive",
       "pre_01_02_2027__09_03_04_interactive.log", "09:03:04"},
      {core::Date::FromParts(2026, 7, 31, 0, 0, 0), "", "", "07_31_2026__00_00_00.log", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    clock.Set(c.opened);
    logger->Prefix(c.prefix);
    logger->Postfix(c.postfix);
    logger->WriteLog("first");
    // 61 seconds later the same file still receives the line, stamped with the later time.
    clock.AdvanceSeconds(61);
    logger->WriteLog("second");

    EXPECT_EQ(logger->CurrentFilePath(), logDir + "/" + c.fileName);
    const std::string later = core::Format(clock.Now(), "hh:mm:ss");
    EXPECT_EQ(Lines(logDir + "/" + c.fileName), (Strings{c.stamp + " : first", later + " : second"}));
    // Closing makes the next case open a file named after its own time.
    logger->closeLog();
  }
}

TEST_F(LogWriting, WritesALevelOnlyWhenItsClampedValueIsWithinTheVerbosity) {
  struct Case {
    std::int16_t verbosity;
    int level;
    bool written;
  };
  // The level is clamped to 0 to 9 before it is compared. For example, -4 becomes 0 and is written
  // at verbosity 0, and 15 becomes 9 and is written at verbosity 9. Level 4 at verbosity 3 and
  // 32767 at verbosity 2 are dropped.
  const Case cases[] = {
      {0, 1, false}, {0, -4, true}, {0, 0, true},  {9, 15, true},
      {9, 9, true},  {3, 3, true},  {3, 4, false}, {2, 32767, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "verbosity " << c.verbosity << ", level " << c.level);
    logger->Verbosity(c.verbosity);
    const std::string text = "level " + std::to_string(c.level);
    logger->WriteLog(text, c.level);
    const Strings texts = Texts();
    // Cases share one file, so only the last text shows whether this case was written.
    EXPECT_EQ(!texts.empty() && texts.back() == text, c.written);
  }
}

TEST_F(LogWriting, AssertVerbosityNamesTheVerbosityAndToday) {
  logger->Verbosity(3);
  logger->AssertVerbosity();
  // The date is the clock's day as month/day/year, without zero padding.
  EXPECT_EQ(Texts(), (Strings{"[Log Verbosity is set to 3, Log Date is 12/8/2026]"}));
}

TEST_F(LogWriting, ALineBreakInATextStaysOnItsStampedLine) {
  logger->WriteLog("Error : 101 - Connection refused\nIs the server running?");
  logger->WriteLog("PROMPT= Error :\r\nthe reason");
  // Line breaks become the literal characters \n and \r, so each text stays on one stamped line.
  EXPECT_EQ(Texts(), (Strings{"Error : 101 - Connection refused\\nIs the server running?",
                              "PROMPT= Error :\\r\\nthe reason"}));
}

TEST_F(LogWriting, DisabledLoggerWritesNothingAndKeepsItsFileOpen) {
  logger->Enabled(false);
  logger->WriteLog("not written");
  // No file is created while the logger is disabled.
  EXPECT_EQ(LogFolder(), Strings{});
  EXPECT_EQ(logger->CurrentFilePath(), "");

  logger->Enabled(true);
  logger->WriteLog("a");
  const std::string first = logger->CurrentFilePath();
  logger->Enabled(false);
  logger->WriteLog("dropped");
  logger->closeLog();  // does nothing while disabled
  clock.AdvanceSeconds(5);
  logger->Enabled(true);
  logger->WriteLog("c");

  // The file opened before disabling is still used, and the dropped line is absent.
  EXPECT_EQ(logger->CurrentFilePath(), first);
  EXPECT_EQ(Texts(), (Strings{"a", "c"}));
}

TEST_F(LogWriting, ClosedLogOpensANewFileAtTheNextLine) {
  logger->WriteLog("before");
  const std::string first = logger->CurrentFilePath();
  logger->closeLog();
  clock.AdvanceSeconds(2);
  logger->WriteLog("after");

  // Two seconds later gives 14:05:11, so a new file is opened rather than the old one appended.
  EXPECT_EQ(logger->CurrentFilePath(), logDir + "/12_08_2026__14_05_11.log");
  EXPECT_EQ(Lines(first), (Strings{"14:05:09 : before"}));
  EXPECT_EQ(Texts(), (Strings{"after"}));
}

TEST_F(LogWriting, ReopeningWithinTheSameSecondAppends) {
  logger->WriteLog("one");
  logger->closeLog();
  logger->WriteLog("two");
  EXPECT_EQ(LogFolder(), (Strings{"12_08_2026__14_05_09.log"}));
  EXPECT_EQ(Texts(), (Strings{"one", "two"}));
}

TEST_F(LogWriting, FirstLineAfterMidnightStartsANewFileThatPointsBack) {
  clock.Set(core::Date::FromParts(2026, 12, 8, 23, 59, 58));
  logger->WriteLog("last of the day");
  const std::string old = logger->CurrentFilePath();

  clock.Set(core::Date::FromParts(2026, 12, 9, 0, 0, 1));
  logger->WriteLog("first of the next day", 2);  // filtered out: the roll-over waits for a written line
  EXPECT_EQ(logger->CurrentFilePath(), old);
  logger->WriteLog("first of the next day");

  EXPECT_EQ(logger->CurrentFilePath(), logDir + "/12_09_2026__00_00_01.log");
  EXPECT_EQ(Lines(old), (Strings{"23:59:58 : last of the day"}));
  // The new file's first line gives the path of the file before it.
  EXPECT_EQ(Lines(logger->CurrentFilePath()),
            (Strings{"00:00:01 : Previous log file for this session = " + old,
                     "00:00:01 : first of the next day"}));
}

TEST_F(LogWriting, HandleFileNamesTheNewestLogInServiceModeOnly) {
  const std::string handle = root + "/k30418.log_handle";
  // The handle file lives in root and is named after the program, with the extension .log_handle.
  EXPECT_EQ(logger->HandleFilePath(), handle);

  logger->WriteLog("interactive");
  // Without LogHandleAssertion, no handle file is written.
  EXPECT_FALSE(fs::exists(handle));
  logger->closeLog();

  logger->LogHandleAssertion(true);
  logger->Postfix("_ntservice");
  clock.AdvanceSeconds(1);
  logger->WriteLog("service");
  EXPECT_EQ(Lines(handle), Strings{logger->CurrentFilePath()});

  clock.Set(core::Date::FromParts(2026, 12, 9, 0, 0, 3));
  logger->WriteLog("next day");
  EXPECT_EQ(logger->CurrentFilePath(), logDir + "/12_09_2026__00_00_03_ntservice.log");
  // The switch to a new file at midnight also rewrites the handle with the new path.
  EXPECT_EQ(Lines(handle), Strings{logger->CurrentFilePath()});
}

TEST_F(LogWriting, LogPathCreatesOneFolderLevel) {
  const std::string nested = root + "/a/b";
  logger->LogPath(nested);
  EXPECT_EQ(logger->LogPath(), nested);
  // Folder "a" does not exist, so only one level cannot make "a/b". The path is still stored.
  EXPECT_FALSE(fs::exists(nested));

  logger->LogPath(root + "/other");
  EXPECT_TRUE(fs::is_directory(root + "/other"));
  logger->LogPath(root + "/other");  // existing folder: no complaint
  EXPECT_EQ(logger->LogPath(), root + "/other");
}

// The lost lines are counted, and the first line the log can take again says what it missed.
TEST_F(LogWriting, LinesAreLostWhileTheFolderCannotBeMadeAndTheNextLineRetries) {
  Strings journal;
  logger->Journal([&journal](const std::string& line) { journal.push_back(line); });
  const std::string parent = root + "/later";
  logger->LogPath(parent + "/log");
  logger->WriteLog("lost");
  logger->WriteLog("lost too");
  EXPECT_EQ(logger->CurrentFilePath(), "");
  // Two lost lines produce a single journal line explaining the failure.
  EXPECT_EQ(journal, Strings{"The log cannot be written: no log file can be made in " + parent + "/log: the log folder " +
                             parent + "/log cannot be made: No such file or directory. Until it can, the lines that matter (failures, each "
                             "run's closing line) are written here."});

  fs::create_directory(parent);
  // 70 seconds after 14:05:09 is 14:06:19. That time names the new file and ends the reported gap.
  clock.AdvanceSeconds(70);
  logger->WriteLog("kept");
  EXPECT_EQ(logger->CurrentFilePath(), parent + "/log/12_08_2026__14_06_19.log");
  // The first line of the new file reports the gap and the count of lines lost.
  EXPECT_EQ(Texts(), (Strings{"The log could not be written from 14:05:09 to 14:06:19 (no log file can be made in " +
                                  parent + "/log: the log folder " + parent +
                                  "/log cannot be made: No such file or directory): 2 line(s) are missing here; the lines that "
                                  "mattered went to standard error (the service's journal).",
                              "kept"}));
  ASSERT_EQ(journal.size(), 2u);
  // A second journal line reports that writing works again, naming the file.
  EXPECT_EQ(journal[1], "The log can be written again: " + logger->CurrentFilePath());
}

// Whatever a text holds, it becomes one line that starts with the logger's own stamp: a text
// from outside cannot start a line of its own or grow a line past a few kB.
TEST_F(LogWriting, EveryTextIsOneBoundedLineThatStartsWithTheStamp) {
  logger->WriteLog("Rejected the answer 'bad\r\n12:00:00 : Import was successful.' of transaction 2");
  // Control characters and bytes outside ASCII are written as \xNN escapes.
  logger->WriteLog("bell\x07 and \xff\xfe and a\rcarriage return");
  // A 1 MiB text must be cut to a short line that still reports its full length.
  logger->WriteLog(std::string(1 << 20, 'x'));
  logger->WriteLog("after");

  const Strings lines = Lines(logger->CurrentFilePath());
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    // rfind with position 0 matches only at the start of the line, so this is a prefix check.
    EXPECT_EQ(line.rfind("14:05:09 : ", 0), 0u) << line.substr(0, 80);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_LE(line.size(), 4200u);
  }
  EXPECT_EQ(lines[0], "14:05:09 : Rejected the answer 'bad\\r\\n12:00:00 : Import was successful.' of transaction 2");
  EXPECT_EQ(lines[1], "14:05:09 : bell\\x07 and \\xff\\xfe and a\\rcarriage return");
  EXPECT_NE(lines[2].find("... (cut, 1048576 bytes in all)"), std::string::npos);
  EXPECT_EQ(lines[3], "14:05:09 : after");
}

// A connection text or customization may reach a line in many ways (the configuration dump, a
// connection test, a driver's message quoting it): whatever the verbosity, no line of the log or
// of the journal shows the value of a password keyword, top level or nested in braces.
TEST_F(LogWriting, NoLineShowsAPassword) {
  std::vector<std::string> journal;
  logger->Journal([&journal](const std::string& line) { journal.push_back(line); });
  logger->Verbosity(9);
  const Strings texts = {
      "K30418\\SOURCECUSTOMIZATION : Port=5432;pqopt={password=s3cret sslmode=require};",
      "Testing connection: objConn.ConnectionString: Provider=PostgreSQL Unicode;Data Source=db;PWD=s3cret;Port=1",
      "Unable to Open Connection to database. Error : The value \"{password=s3cret;x}\" of \"pqopt\" cannot be "
      "passed to the ODBC driver \"PostgreSQL Unicode\" as it stands",
      "pqopt=password%3Ds3cret",
  };
  // Levels 0 to 9 at verbosity 9 all pass, and they cycle through the four texts, so all 10 lines
  // are written.
  for (int level = 0; level <= 9; ++level)
    logger->WriteLog(texts[static_cast<std::size_t>(level) % texts.size()], level);
  for (const std::string& text : texts) logger->WriteJournal(text);

  const Strings lines = Lines(logger->CurrentFilePath());
  ASSERT_EQ(lines.size(), 10u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    // Every text holds a password value, so every line must show the mask.
    EXPECT_NE(line.find("********"), std::string::npos) << line;
  }
  EXPECT_EQ(lines[0], "14:05:09 : K30418\\SOURCECUSTOMIZATION : Port=5432;pqopt={password=******** sslmode=require};");
  ASSERT_EQ(journal.size(), texts.size());
  for (const std::string& line : journal) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_EQ(journal[2],
            "Unable to Open Connection to database. Error : The value \"{password=********;x}\" of \"pqopt\" cannot be "
            "passed to the ODBC driver \"PostgreSQL Unicode\" as it stands");
}

// The handle file is a file of the program's folder: a link in its place, to a file elsewhere
// or to none, becomes the handle file itself, and what it pointed at is never written.
TEST_F(LogWriting, AHandleFileThatIsALinkIsReplacedNeverWrittenThrough) {
  const std::string handle = root + "/k30418.log_handle";
  const std::string outside = root + "/outside";
  fs::create_directory(outside);
  const std::string sentinel = outside + "/sentinel.txt";
  // The link is tried once to an existing file and once to a target that does not exist.
  for (const std::string& target : {sentinel, outside + "/missing.txt"}) {
    SCOPED_TRACE(target);
    if (target == sentinel) std::ofstream(sentinel, std::ios::binary) << "keep me\n";
    fs::remove(handle);
    fs::create_symlink(target, handle);
    // Closing makes the next line open a new service log, which rewrites the handle.
    logger->closeLog();
    logger->LogHandleAssertion(true);
    logger->Postfix("_ntservice");
    clock.AdvanceSeconds(1);
    logger->WriteLog("service");
    EXPECT_FALSE(fs::is_symlink(handle));
    EXPECT_EQ(Lines(handle), Strings{logger->CurrentFilePath()});
  }
  std::ifstream in(sentinel, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
  // symlink_status also sees a dangling link, so this proves nothing was created at the missing
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "/missing.txt")));
}

}  // namespace
}  // namespace loggertest
