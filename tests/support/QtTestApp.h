#pragma once

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace qttest {

// The one QApplication of the test program (offscreen platform under ctest).
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "k30418-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until exit
  return *app;
}

// The one QApplication of the test program on an off-screen screen of width x height pixels
// (96 dpi), for tests of how windows meet a small screen. It must come before any other use of
// App() in the process, so such tests live in a test program of their own.
inline QApplication& AppOnScreen(int width, int height) {
  static const std::string config = [&] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("k30418-screen-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": " << width
                        << ", \"height\": " << height
                        << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.string()).c_str(), 1);
    return file.string();
  }();
  QApplication& app = App();
  std::error_code ec;
  std::filesystem::remove(config, ec);  // read once the application has started
  return app;
}

// Runs the event loop until done() holds or the time is up; true when it holds. The default
// time is generous for a busy machine: the wait ends as soon as done() holds.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QApplication::processEvents();
    QThread::msleep(1);
  }
  return true;
}

}  // namespace qttest
