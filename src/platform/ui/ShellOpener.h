#pragma once

#include <functional>
#include <string>

namespace platform::ui {

// Hands a file or a web address to the desktop, which opens it in the program
// registered for it (a browser for help pages and web pages).
class ShellOpener {
 public:
  // Told when the desktop took the target and then could not open it (it has no program
  // for it): run later, on the window thread, at most once per open.
  using Failure = std::function<void()>;

  virtual ~ShellOpener() = default;
  // target is a local file path or an address with a scheme ("https://...").
  // False when the desktop refused it at once; onFailure (which may be empty) hears of a
  // failure that comes after the start. The opener keeps onFailure until then, so what it
  // captures must still be valid when it runs, or be captured by value.
  virtual bool OpenUrl(const std::string& target, Failure onFailure) = 0;
};

}  // namespace platform::ui
