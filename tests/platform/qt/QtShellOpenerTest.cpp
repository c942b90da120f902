// The desktop's opener through xdg-open: a failure status that comes after the start reaches the
// caller's callback on the window thread; without xdg-open QDesktopServices answers; what was
// opened outlives the opener object.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QThread>
#include <QUrl>
#include <filesystem>
#include <string>

#include "platform/qt/QtShellOpener.h"
#include "support/FakeXdgOpen.h"
#include "support/ProcessFacts.h"
#include "support/QtTestApp.h"

namespace {

using platform::qt::QtShellOpener;
using testsupport::FakeXdgOpen;

TEST(QtShellOpener, AFailureAfterTheStartReachesTheCallbackOnTheWindowThread) {
  qttest::App();
  struct Case {
    const char* script;
    int failures;
  };
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 1}, Case{"exit 4", 1}}) {
    FakeXdgOpen xdg(std::string("printf '%s' \"$1\" > \"$DIR/argument\"\n") + c.script);
    ASSERT_TRUE(xdg.Ok());
    const std::string file = (xdg.Folder() / "a log #1.txt").string();
    QtShellOpener opener;
    int failures = 0;
    bool onWindowThread = true;
    ASSERT_TRUE(opener.OpenUrl(file, [&] {
      ++failures;
      onWindowThread = onWindowThread && QThread::currentThread() == qttest::App().thread();
    })) << c.script;
    EXPECT_EQ(failures, 0) << c.script << ": told only later";
    ASSERT_TRUE(qttest::RunUntil([&] { return opener.Watching() == 0; })) << c.script;
    EXPECT_EQ(failures, c.failures) << c.script;
    EXPECT_TRUE(onWindowThread) << c.script;
    // xdg-open is handed the file as an address that names it.
    ASSERT_TRUE(xdg.Note("argument").has_value()) << c.script;
    const QUrl given(QString::fromStdString(*xdg.Note("argument")));
    EXPECT_EQ(given.scheme(), "file") << c.script;
    EXPECT_EQ(given.toLocalFile().toStdString(), file) << c.script;
    EXPECT_EQ(testsupport::ZombieChildren(), std::vector<pid_t>{}) << c.script;
  }
}

// A callback that shows a box waits in an event loop of its own, in which other opens end.
TEST(QtShellOpener, ACallbackThatWaitsInAnEventLoopStillHearsTheOthers) {
  qttest::App();
  FakeXdgOpen xdg("exit 3");
  ASSERT_TRUE(xdg.Ok());
  QtShellOpener opener;
  int told = 0;
  auto fail = [&] {
    ++told;
    if (told != 1) return;
    EXPECT_TRUE(qttest::RunUntil([&] { return opener.Watching() == 0; }));  // as a modal box does
    // The callback of the first opens one more: the list is sound while it is told.
    opener.OpenUrl((xdg.Folder() / "c.txt").string(), [&] { ++told; });
  };
  ASSERT_TRUE(opener.OpenUrl((xdg.Folder() / "a.txt").string(), fail));
  ASSERT_TRUE(opener.OpenUrl((xdg.Folder() / "b.txt").string(), fail));
  ASSERT_TRUE(qttest::RunUntil([&] { return told == 3 && opener.Watching() == 0; })) << told;
}

TEST(QtShellOpener, WithoutXdgOpenTheDesktopServicesAnswerAtOnce) {
  qttest::App();
  std::string empty = (std::filesystem::temp_directory_path() / "k30418-nopath-XXXXXX").string();
  ASSERT_NE(::mkdtemp(empty.data()), nullptr);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", empty.c_str(), 1);
  QtShellOpener opener;
  bool told = false;
  // No xdg-open and no browser on the PATH: refused at once, nothing left to hear.
  const bool opened = opener.OpenUrl("/tmp/k30418-none.txt", [&] { told = true; });
  ::setenv("PATH", oldPath.c_str(), 1);
  std::filesystem::remove_all(empty);
  EXPECT_FALSE(opened);
  EXPECT_EQ(opener.Watching(), 0u);
  EXPECT_FALSE(told);
}

// xdg-open runs the editor in the foreground: closing the program (the opener object going)
// must not end it.
TEST(QtShellOpener, WhatWasOpenedOutlivesTheOpener) {
  qttest::App();
  FakeXdgOpen xdg("echo $$ > \"$DIR/pid.tmp\"; mv \"$DIR/pid.tmp\" \"$DIR/pid\"; exec sleep 600");
  ASSERT_TRUE(xdg.Ok());
  bool told = false;
  auto opener = std::make_unique<QtShellOpener>();
  ASSERT_TRUE(opener->OpenUrl((xdg.Folder() / "a.txt").string(), [&] { told = true; }));
  ASSERT_TRUE(qttest::RunUntil([&] { return xdg.Note("pid").has_value(); }));
  const pid_t pid = static_cast<pid_t>(std::stol(*xdg.Note("pid")));
  EXPECT_EQ(opener->Watching(), 1u);
  opener.reset();
  EXPECT_TRUE(testsupport::ProcessFacts::Of(pid).Alive());
  EXPECT_EQ(testsupport::ZombieChildren(), std::vector<pid_t>{});
  ::kill(pid, SIGKILL);
  EXPECT_FALSE(told);
}

}  // namespace
