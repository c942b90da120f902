#include "platform/qt/QtWindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform::qt {
namespace {

// The window's icon, the minimise, maximise and close buttons and the gaps between them on the
// title bars of the common window managers (openbox, xfwm4, kwin, mutter), with some to spare.
constexpr int kTitleBarFurniture = 140;

// A title bar and borders as the common window managers draw them, with some to spare.
constexpr QMargins kCommonFrame(8, 40, 8, 8);

QMargins Larger(const QMargins& a, const QMargins& b) {
  return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                  std::max(a.bottom(), b.bottom()));
}

// The frame the window manager has put around a shown window; none before that.
QMargins FrameOf(const QWidget* window) {
  if (!window || !window->isVisible()) return QMargins();
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

// The window that owns a window (a dialog's parent, say), when it is on the screen.
const QWidget* ShownOwner(const QWidget* window) {
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  return owner && owner->isVisible() ? owner : nullptr;
}

// Fits its window as it is about to be shown, before it reaches the screen: to its title's width
// on every show, to the screen on the first. One per window, owned by the window.
class WindowFitter : public QObject {
 public:
  static constexpr const char* kName = "WindowFitter";

  // The window's fitter, made when it has none.
  static WindowFitter* Of(QWidget* window) {
    if (auto* fitter = window->findChild<WindowFitter*>(kName, Qt::FindDirectChildrenOnly)) return fitter;
    auto* fitter = new WindowFitter(window);
    window->installEventFilter(fitter);
    return fitter;
  }

  bool toTitle = false;
  bool toScreen = false;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || watched != parent()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (toTitle) {
      const int needs = TitleBarWidth(window->windowTitle());
      if (window->width() < needs) window->resize(needs, window->height());
    }
    if (toScreen && !placed_) {
      placed_ = true;
      Place(window);
    }
    return false;
  }

 private:
  explicit WindowFitter(QWidget* window) : QObject(window) { setObjectName(kName); }

  static void Place(QWidget* window) {
    const QWidget* owner = ShownOwner(window);
    const QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The room for the window itself: the free part of the screen less the frame around it.
    const QRect room = screen->availableGeometry().marginsRemoved(ExpectedFrame(window));
    QRect place(QPoint(0, 0), window->size().boundedTo(room.size()).expandedTo(window->minimumSizeHint())
                                  .expandedTo(window->minimumSize()));
    place.moveCenter(owner ? owner->geometry().center() : room.center());
    // From the edges it crosses; a window larger than the room keeps its title bar in sight.
    place.moveRight(std::min(place.right(), room.right()));
    place.moveBottom(std::min(place.bottom(), room.bottom()));
    place.moveLeft(std::max(place.left(), room.left()));
    place.moveTop(std::max(place.top(), room.top()));
    window->setGeometry(place);
  }

  bool placed_ = false;
};

}  // namespace

QMargins ExpectedFrame(const QWidget* window) {
  if (!window) return kCommonFrame;
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  return Larger(kCommonFrame, Larger(FrameOf(window->window()), FrameOf(owner)));
}

int TitleBarWidth(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarFurniture;
}

void FitWidthToTitle(QWidget* window) {
  if (window) WindowFitter::Of(window)->toTitle = true;
}

void FitOnScreen(QWidget* window) {
  if (window) WindowFitter::Of(window)->toScreen = true;
}

}  // namespace platform::qt
