// The service activity view: caption, status bar, log tail and its refresh, toolbar keys.
#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolBar>

#include "app/serviceviews/CommonNTActivity.h"
#include "app/serviceviews/ServiceViewsFixture.h"
#include "foundation/QALLoggerTXT.h"
#include "platform/qt/QtShellOpener.h"
#include "support/FakeXdgOpen.h"

using serviceviews::ServiceViews;
namespace fs = std::filesystem;

namespace {

// Every test reads the log view this way and compares whole texts.
std::string ViewText(const CommonNTActivity& w) { return w.UI_logview()->toPlainText().toStdString(); }

}  // namespace

TEST_F(ServiceViews, ActivityViewShowsTheServiceAndItsLogNewestFirst) {
  // The lines are written oldest first with CRLF endings. The view shows them newest first, each
  // after a LF: 09, 10, 11 becomes "\n11\n10\n09\n".
  WriteServiceLog(
      "14:05:09 : Import started\r\n14:05:10 : Facility PLANT1: 12 values\r\n"
      "14:05:11 : Import finished\r\n");
  CommonNTActivity w(Icons());
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "NT Service Activity View for 'k30418'");
  // A watchable service brings no message box.
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(w.NamePanel()->text().toStdString(), "k30418");
  EXPECT_EQ(w.StatusPanel()->text().toStdString(), "Running");
  EXPECT_FALSE(w.HiddenStatus()->isVisible());
  EXPECT_EQ(ViewText(w),
            "\n14:05:11 : Import finished\n14:05:10 : Facility PLANT1: 12 values\n14:05:09 : Import started\n");
  EXPECT_TRUE(w.UI_logview()->isReadOnly());
  EXPECT_EQ(w.UI_logview()->font().family().toStdString(), "Lucida Console");

  ASSERT_NE(w.Watcher(), nullptr);
  // These are the defaults: 2000 ms between refreshes and a buffer size of 4096. The status timer
  // stays off because the state shown is the one read while loading.
  EXPECT_EQ(w.Watcher()->LogTimer().Interval(), 2000);
  EXPECT_TRUE(w.Watcher()->LogTimer().Running());
  EXPECT_EQ(w.Watcher()->BufferSize(), 4096);
  EXPECT_FALSE(w.Watcher()->StatusTimer().Enabled()) << "the state is the one found while loading";

  // Each button is given as caption, key and tooltip. The keys are lower case, and a later test
  // relies on them matching exactly.
  windowchecks::ExpectToolbar(*w.myToolBar(), {{"Refresh", "refresh", "Manually refreshes log file view"},
                                               {"View Full Log", "order", "Opens full Log File"},
                                               {"Help", "help", "Displays Help Article"},
                                               {"Close", "close", "Closes this form"}});
  EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(ServiceViews, ActivityViewWithoutAServiceShowsTheReasonAndNoLog) {
  WriteServiceLog("14:05:09 : a line that must not show\r\n");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"   ", "Empty service name provided"}, {"nosuch", "Service not found (nosuch)"}};
  for (const auto& c : cases) {
    // Cleared each round, so the size check counts only this view's box.
    boxes_.boxes.clear();
    Set("OPTIONS\\INSTANCE_SERVICE_NAME", c.name);
    CommonNTActivity w(Icons());
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.boxes[0].prompt,
              std::string("Failed to Initialize Service Control for the following reason : \r\n") + c.reason);
    EXPECT_EQ(boxes_.boxes[0].style, 0) << "OK only, no icon";
    EXPECT_EQ(ViewText(w), "");
    EXPECT_EQ(w.NamePanel()->text().toStdString(), "");
    EXPECT_EQ(w.StatusPanel()->text().toStdString(), "N/A") << "a service that cannot be watched has no state";
    // With no service the log timer never starts. A manual refresh still leaves the view empty.
    EXPECT_FALSE(w.Watcher()->LogTimer().Enabled()) << "the box never fills";
    windowchecks::Press(*w.myToolBar(), "refresh");
    EXPECT_EQ(ViewText(w), "");
  }

  // No service manager at all.
  boxes_.boxes.clear();
  Set("OPTIONS\\INSTANCE_SERVICE_NAME", "k30418");
  // The name is valid again, but the bus address leads nowhere, so the service manager cannot be
  // reached.
  UseBus(bus_.DeadAddress());
  CommonNTActivity w(Icons());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].prompt,
            "Failed to Initialize Service Control for the following reason : \r\nUnable to connect to service manager");
  EXPECT_EQ(w.StatusPanel()->text().toStdString(), "N/A");
}

TEST_F(ServiceViews, TwoActivityViewsEachRefreshTheirOwnLogView) {
  const std::string log = WriteServiceLog("10:00:00 : one\r\n");
  // One second between refreshes, so the timers pick up the appended line quickly.
  Set("OPTIONS\\REFRESH_LOG_SECONDS", "1");
  QPointer<CommonNTActivity> first = CommonNTActivity::Open(Icons(), nullptr);
  QPointer<CommonNTActivity> second = CommonNTActivity::Open(Icons(), nullptr);
  AppendToLog(log, "10:00:01 : two\r\n");
  const std::string expected = "\n10:00:01 : two\n10:00:00 : one\n";
  // RunUntil runs the event loop until both views show the new line. Each view refreshes on its
  // own timer.
  EXPECT_TRUE(qttest::RunUntil([&] { return ViewText(*first) == expected && ViewText(*second) == expected; }));

  // Closing the first unloads it; the second goes on refreshing.
  windowchecks::Press(*first->myToolBar(), "close");
  // The close key deletes the window, so the QPointer turns null.
  EXPECT_TRUE(qttest::RunUntil([&] { return first.isNull(); }));
  AppendToLog(log, "10:00:02 : three\r\n");
  // A prefix test: the new line must head the second view.
  EXPECT_TRUE(qttest::RunUntil([&] { return ViewText(*second).rfind("\n10:00:02 : three\n", 0) == 0; }));
  delete second.data();
}

TEST_F(ServiceViews, ActivityToolbarKeysAreComparedExactly) {
  const std::string log = WriteServiceLog("10:00:00 : one\r\n");
  fs::create_directories(folder_ / "help");
  std::ofstream(folder_ / "help" / "12049.html") << "<html></html>";
  QPointer<CommonNTActivity> w = CommonNTActivity::Open(Icons(), nullptr);

  AppendToLog(log, "10:00:01 : two\r\n");
  // The refresh key re-reads the log at once, without waiting for the timer.
  windowchecks::Press(*w->myToolBar(), "refresh");
  EXPECT_EQ(ViewText(*w), "\n10:00:01 : two\n10:00:00 : one\n");

  windowchecks::Press(*w->myToolBar(), "order");
  windowchecks::Press(*w->myToolBar(), "help");
  // The fake shell records each path. "order" opens the log the handle file names, and "help"
  // opens help/12049.html.
  ASSERT_EQ(shell_.opened.size(), 2u);
  EXPECT_EQ(shell_.opened[0], log);
  EXPECT_EQ(shell_.opened[1], (folder_ / "help" / "12049.html").string());

  // Without a handle file there is no log to open.
  fs::remove(folder_ / "k30418.log_handle");
  windowchecks::Press(*w->myToolBar(), "order");
  // Without the handle file, "order" opens nothing, so the count stays at 2.
  EXPECT_EQ(shell_.opened.size(), 2u);

  // Keys in another case are no keys of this toolbar: no button carries them, so the handler
  // itself is given them, and nothing happens.
  for (const char* other : {"Close", "CLOSE", "Refresh", "exit"}) w->ToolbarButtonClick(other);
  QApplication::processEvents();
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  w->close();  // the frame's close box unloads it too
  EXPECT_TRUE(qttest::RunUntil([&] { return w.isNull(); }));
}

// A desktop with no program for text files opens nothing: the box says so and names the log, so
// that it can be opened by hand; the view goes on.
TEST_F(ServiceViews, ViewFullLogWithoutAViewerSaysSoAndNamesTheLog) {
  const std::string log = WriteServiceLog("10:00:00 : one\r\n");
  // The fake shell now reports that it could not open the file.
  shell_.opens = false;
  QPointer<CommonNTActivity> w = CommonNTActivity::Open(Icons(), nullptr);
  ASSERT_TRUE(boxes_.boxes.empty());

  windowchecks::Press(*w->myToolBar(), "order");
  // The opener is still tried with the log's path before the box is shown.
  EXPECT_EQ(shell_.opened, std::vector<std::string>{log});
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].prompt, "No viewer was found for the log " + log +
                                        ": this desktop has no program set up to open text files. Open the "
                                        "file in a text editor.");
  EXPECT_EQ(boxes_.boxes[0].style, 48);
  EXPECT_EQ(boxes_.boxes[0].title, "Unable to display the log");
  ASSERT_FALSE(w.isNull());
  // The failure leaves the log refresh running.
  EXPECT_TRUE(w->Watcher()->LogTimer().Running());

  // With a viewer there is no box; with no log known there is nothing to open and nothing to say.
  shell_.opens = true;
  windowchecks::Press(*w->myToolBar(), "order");
  // A successful open adds no box, so the count stays at 1.
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  shell_.opens = false;
  fs::remove(folder_ / "k30418.log_handle");
  windowchecks::Press(*w->myToolBar(), "order");
  // Without a handle file nothing is opened and no box appears, even with a failing shell.
  EXPECT_EQ(shell_.opened.size(), 2u);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  delete w.data();
}

// Where xdg-open has no program for the file, the program hears of it only by its exit status, a moment after
// it started: the box comes then, for the log as for the help, also when the window has gone in
// between; an opener that succeeds brings none.
TEST_F(ServiceViews, AFailureOfTheDesktopsOpenerAfterItStartedIsToldInTheBox) {
  const std::string log = WriteServiceLog("10:00:00 : one\r\n");
  fs::create_directories(folder_ / "help");
  std::ofstream(folder_ / "help" / "12049.html") << "<html></html>";
  const std::string page = (folder_ / "help" / "12049.html").string();
  const std::string noViewer = "No viewer was found for the log " + log +
                               ": this desktop has no program set up to open text files. Open the file in a text "
                               "editor.";
  const std::string noBrowser = "The help page " + page +
                                " could not be opened: this desktop has no web browser set up to show it. Open the "
                                "file in a browser.";
  platform::qt::QtShellOpener desktop;
  // A real opener replaces the fake one, so the exit status of the script decides the outcome. The
  // fake is put back after the loop.
  objects_->context.ui.shell = &desktop;
  struct Case {
    const char* key;
    const char* script;
    bool closeFirst;  // the window is gone before the opener ends
    std::string title;
    std::string prompt;
  };
  // Exit 3 and exit 4 are failures; exit 4 also comes after the window is gone. The help case
  // fails with exit 3, and exit 0 brings no box for either key.
  for (const Case& c : {Case{"order", "exit 3", false, "Unable to display the log", noViewer},
                        Case{"order", "exit 4", true, "Unable to display the log", noViewer},
                        Case{"help", "exit 3", false, "Unable to display help", noBrowser},
                        Case{"order", "exit 0", false, "", ""}, Case{"help", "exit 0", false, "", ""}}) {
    const std::string what = std::string(c.key) + ", " + c.script + (c.closeFirst ? ", window closed" : "");
    testsupport::FakeXdgOpen xdg(c.script);
    ASSERT_TRUE(xdg.Ok());
    boxes_.boxes.clear();
    QPointer<CommonNTActivity> w = CommonNTActivity::Open(Icons(), nullptr);
    windowchecks::Press(*w->myToolBar(), c.key);
    // The opener's exit status is not in yet, so no box can show right after the press.
    EXPECT_TRUE(boxes_.boxes.empty()) << what << ": nothing is known yet";
    if (c.closeFirst) delete w.data();
    // Watching() falls to zero once every started opener has ended and been handled.
    ASSERT_TRUE(qttest::RunUntil([&] { return desktop.Watching() == 0; })) << what;
    if (c.prompt.empty()) {
      EXPECT_TRUE(boxes_.boxes.empty()) << what;
    } else {
      ASSERT_EQ(boxes_.boxes.size(), 1u) << what;
      EXPECT_EQ(boxes_.boxes[0].prompt, c.prompt) << what;
      EXPECT_EQ(boxes_.boxes[0].title, c.title) << what;
      EXPECT_EQ(boxes_.boxes[0].style, 48) << what;
    }
    // Once closeFirst has deleted the window, the QPointer is null, and deleting null does
    // nothing.
    delete w.data();
  }
  objects_->context.ui.shell = &shell_;
}

TEST_F(ServiceViews, HandEditedRefreshSettingsThatAreNoNumbersFallBackToTheDefaults) {
  WriteServiceLog("10:00:00 : one\r\n");
  // Neither value is usable. "abc" is no number, and 99999999999 is refused as well, so both fall
  // back to 2 seconds and 4096.
  Set("OPTIONS\\REFRESH_LOG_SECONDS", "abc");
  Set("OPTIONS\\REFRESH_LOGSIZE", "99999999999");
  CommonNTActivity w(Icons());
  EXPECT_EQ(w.Watcher()->LogTimer().Interval(), 2000);
  EXPECT_EQ(w.Watcher()->BufferSize(), 4096);
  // The logger is closed before the log folder is read.
  objects_->logger->closeLog();
  std::string all;
  for (const auto& f : fs::directory_iterator(folder_ / "log")) {
    std::ifstream in(f.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(all.find("Invalid value 'abc' for 'OPTIONS\\REFRESH_LOG_SECONDS'. Will use 2."), std::string::npos);
  EXPECT_NE(all.find("Invalid value '99999999999' for 'OPTIONS\\REFRESH_LOGSIZE'. Will use 4096."), std::string::npos);

  // Whole numbers pass unclamped; halves round to even.
  Set("OPTIONS\\REFRESH_LOG_SECONDS", "2.5");
  Set("OPTIONS\\REFRESH_LOGSIZE", "100");
  CommonNTActivity v(Icons());
  EXPECT_EQ(v.Watcher()->LogTimer().Interval(), 2000);
  EXPECT_EQ(v.Watcher()->BufferSize(), 100);
}
