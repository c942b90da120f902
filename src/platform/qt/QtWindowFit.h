#pragma once

#include <QMargins>
#include <QString>

class QWidget;

namespace platform::qt {

// Window managers cut a title that is wider than its window's title bar. These give a window
// the width its title needs: the title in a bold application font, the common title bar face,
// plus room for the window's icon and the frame's three buttons.
int TitleBarWidth(const QString& title);
// From now on, each time the window is shown it is first widened to TitleBarWidth of its title
// as it is then, when it is narrower. Its minimum size stays its layout's.
void FitWidthToTitle(QWidget* window);

// What a window manager puts around a window, its title bar and borders: the frame of the window
// or of the window it belongs to where the window manager has told it, and never less than the
// frames of the common desktops.
QMargins ExpectedFrame(const QWidget* window);
// The first time the window is shown it opens whole on the free part of its screen (the screen
// less its panels), frame included: made smaller where the screen leaves less room than it asks
// for (never below its layout's minimum), centred over the window that owns it, or on the screen
// when it has none, and moved in from any edge it would cross. Window managers otherwise place a
// window where they find room, which on a small screen can be partly below its bottom edge.
void FitOnScreen(QWidget* window);

}  // namespace platform::qt
