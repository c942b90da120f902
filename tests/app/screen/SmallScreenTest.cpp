// Every window of the desktop program on a 1024 x 768 screen: it opens on the screen with room
// left for a window manager's title bar and borders, and what the operator needs of it is in sight
// without scrolling.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/CommonAskForConfigPassword.h"
#include "app/config/CommonChangeConfigPassword.h"
#include "app/config/CommonConfigAInfo.h"
#include "app/config/CommonConfigAInfoKrym.h"
#include "app/config/CommonConfigAInfoSRC.h"
#include "app/config/CommonConfigAdvanced.h"
#include "app/config/CommonConfigCollector.h"
#include "app/config/CommonConfigNTSvc.h"
#include "app/config/CommonConfigUnits.h"
#include "app/config/CommonConfigVornKrym.h"
#include "app/config/CommonTypeConfigCache.h"
#include "app/config/CustomConfig.h"
#include "app/dialogs/CommonPickVariable.h"
#include "app/dialogs/CommonUIConnectProgress.h"
#include "app/dialogs/CommonUIDatePicker.h"
#include "app/dialogs/CommonUIDatePickerUTC.h"
#include "app/dialogs/CommonUISuperUserLogin.h"
#include "app/mainwindow/CommonUI.h"
#include "app/mainwindow/ShellProgram.h"
#include "app/serviceviews/CommonNTActivity.h"
#include "app/serviceviews/CommonNTControl.h"
#include "app/tools/CommonHelpAbout.h"
#include "app/tools/CommonLastRunViewer.h"
#include "app/tools/CommonTestSource.h"
#include "platform/qt/QtWindowFit.h"

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

class SmallScreen : public shelltest::ShellProgram {
 protected:
  // The screen is set before ShellProgram::SetUp so the program's windows are built for it. The
  // assertion afterwards stops the test early if the primary screen does not report exactly 0,0 at
  // 1024 x 768, since every later check measures against that screen.
  void SetUp() override {
    qttest::AppOnScreen(kScreenWidth, kScreenHeight);
    ShellProgram::SetUp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, kScreenWidth, kScreenHeight));
  }
  // Returns the icon binding held by objects_ as a raw pointer. It stays usable only while
  // objects_ holds it; EveryOtherWindow copies it into each of its window factories.
  const IconBinding* Icons() const { return objects_->icons.get(); }

  // Shows the window as the program does and expects it whole on the screen: the window no
  // larger than the screen leaves room for once a window manager's frame is around it, and that
  // frame, where the window stands, inside the screen.
  static void ExpectOnTheScreen(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    window.show();
    // Waiting for isVisible makes sure the show has taken effect. The processEvents after it lets
    // pending events be handled before any geometry is read, so sizes and positions are the ones
    // the window settled on.
    ASSERT_TRUE(qttest::RunUntil([&] { return window.isVisible(); }));
    QApplication::processEvents();
    const QRect room = window.screen()->availableGeometry();
    // ExpectedFrame gives the margins a window manager's frame is expected to add. The widths are
    // compared with that frame included: a 1000-wide window with 4-pixel side borders needs 1008
    // of the available width.
    const QMargins frame = platform::qt::ExpectedFrame(&window);
    EXPECT_LE(window.width() + frame.left() + frame.right(), room.width());
    EXPECT_LE(window.height() + frame.top() + frame.bottom(), room.height());
    // geometry() has no frame, so the frame margins are added back before the containment check.
    // The two size checks above only bound the size; this check also bounds where the window
    // stands.
    const QRect framed = window.geometry().marginsAdded(frame);
    EXPECT_TRUE(room.contains(framed)) << "the window with its frame stands at " << framed.x() << "," << framed.y()
                                       << " " << framed.width() << "x" << framed.height();
  }

  // The widget lies inside the window and, where it sits in a scrolled area, inside the part of
  // that area in sight.
  static void ExpectInSight(const QWidget& window, const QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_TRUE(widget->isVisible());
    // mapTo gives the widget's top-left corner in window coordinates. Paired with the widget's
    // size, that is the rectangle that must lie inside the window's own rect.
    const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    EXPECT_TRUE(window.rect().contains(inWindow))
        << "at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height();
    // Walks up from the widget's parent to just below the window. Every scroll area on the way
    // must show the widget whole in its viewport, so nested scroll areas are each checked. A
    // widget with no scroll area above it is checked only against the window.
    for (const QWidget* p = widget->parentWidget(); p && p != &window; p = p->parentWidget()) {
      const auto* scrolled = qobject_cast<const QAbstractScrollArea*>(p);
      if (!scrolled) continue;
      const QRect inView(widget->mapTo(scrolled->viewport(), QPoint(0, 0)), widget->size());
      EXPECT_TRUE(scrolled->viewport()->rect().contains(inView)) << "scrolled out of sight";
    }
  }
};

TEST_F(SmallScreen, TheMainWindowOfAFreshInstallation) {
  CommonUI& main = OpenMainWindow();
  // Three activity-log entries mark a fresh installation. The window is then measured with those
  // entries shown.
  ASSERT_EQ(main.lstActivityLog()->count(), 3) << "a fresh installation shows the designation warnings";
  ExpectOnTheScreen(main);
}

TEST_F(SmallScreen, TheActivityLogViewOverTheMainWindow) {
  CommonUI& main = OpenMainWindow();
  ExpectOnTheScreen(main);
  // The activity view is made by its own Open with the main window as owner. The test deletes it
  // itself once it has been measured.
  CommonNTActivity* view = CommonNTActivity::Open(Icons(), &main);
  ExpectOnTheScreen(*view);
  delete view;
}

TEST_F(SmallScreen, TheSourceReadTestShowsEveryBoxAndItsButtonsWithoutScrolling) {
  CommonUI& main = OpenMainWindow();
  ExpectOnTheScreen(main);
  CommonTestSource test(&main);
  ExpectOnTheScreen(test);
  // Each control is looked up by its object name and must be visible and in sight, not scrolled
  // away.
  for (const char* button : {"btnQueryByDate", "btnQueryByTransactionId", "btnQueryByExternalId", "btnPrevRec",
                             "btnNextRec", "Command3"})
    ExpectInSight(test, test.Button(button));
  for (const char* box : {"txtTransId", "txtMissedPoint", "txtQuestionId10", "txtAnswer10"})
    ExpectInSight(test, test.Box(box));
}

TEST_F(SmallScreen, EveryOtherWindow) {
  CommonUI& main = OpenMainWindow();
  const IconBinding* icons = Icons();
  QWidget* owner = &main;
  // Each entry builds its window only when called. The loop's unique_ptr then destroys that window
  // at the end of its pass, so only one of these windows exists at a time. icons and owner are
  // copied into each lambda. CommonUIConnectProgress is the one window built from the owner alone.
  const std::function<std::unique_ptr<QWidget>()> windows[] = {
      [=] { return std::make_unique<CommonNTControl>(icons, owner); },
      [=] { return std::make_unique<CommonLastRunViewer>(icons, owner); },
      [=] { return std::make_unique<CommonHelpAbout>(icons, owner); },
      [=] { return std::make_unique<CommonConfigVornKrym>(icons, owner); },
      [=] { return std::make_unique<CustomConfig>(icons, owner); },
      [=] { return std::make_unique<CommonConfigCollector>(icons, owner); },
      [=] { return std::make_unique<CommonConfigNTSvc>(icons, owner); },
      [=] { return std::make_unique<CommonConfigAdvanced>(icons, owner); },
      [=] { return std::make_unique<CommonTypeConfigCache>(icons, owner); },
      [=] { return std::make_unique<CommonConfigUnits>(icons, owner); },
      [=] { return std::make_unique<CommonConfigAInfo>(icons, owner); },
      [=] { return std::make_unique<CommonConfigAInfoSRC>(icons, owner); },
      [=] { return std::make_unique<CommonConfigAInfoKrym>(icons, owner); },
      [=] { return std::make_unique<CommonUISuperUserLogin>(icons, owner); },
      [=] { return std::make_unique<CommonAskForConfigPassword>(icons, owner); },
      [=] { return std::make_unique<CommonChangeConfigPassword>(icons, owner); },
      [=] { return std::make_unique<CommonUIDatePicker>(icons, owner); },
      [=] { return std::make_unique<CommonUIDatePickerUTC>(icons, owner); },
      [=] { return std::make_unique<CommonPickVariable>(icons, owner); },
      [=] { return std::make_unique<CommonUIConnectProgress>(owner); },
  };
  for (const auto& make : windows) {
    std::unique_ptr<QWidget> window = make();
    ExpectOnTheScreen(*window);
  }
}

}  // namespace
