#pragma once

#include <QSocketNotifier>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/os/OpenerRun.h"
#include "platform/ui/ShellOpener.h"

namespace platform::qt {

// Opens files and web addresses through the desktop's opener, xdg-open, and hears how it ended:
// xdg-open says only on its standard error that the desktop has no program for a file, so each
// open is watched (OpenerRun) and a failure status is handed to the caller's callback on the
// window thread. Without xdg-open on the PATH, QDesktopServices looks for a browser itself, and
// its answer is all there is to know.
//
// Lives on the window thread. What it opened never depends on it: a run still watched when the
// opener goes is no longer watched (its callback never runs), and the program it opened runs on.
class QtShellOpener : public platform::ui::ShellOpener {
 public:
  QtShellOpener() = default;
  ~QtShellOpener() override;
  QtShellOpener(const QtShellOpener&) = delete;
  QtShellOpener& operator=(const QtShellOpener&) = delete;

  bool OpenUrl(const std::string& target, Failure onFailure) override;
  // The opens whose end has not been heard yet.
  std::size_t Watching() const { return watched_.size(); }

 private:
  struct Watched {
    std::unique_ptr<platform::os::OpenerRun> run;
    std::unique_ptr<QSocketNotifier> ended;  // on the run's ReadyDescriptor
    Failure onFailure;
  };
  void Ended(const Watched* watched);

  std::vector<std::unique_ptr<Watched>> watched_;
};

}  // namespace platform::qt
