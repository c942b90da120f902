#pragma once

#include <string>
#include <vector>

#include "platform/ui/ShellOpener.h"

namespace testsupport {

// A shell that opens nothing: it notes every file or web page it is asked to open, and says
// it opened it (or, with opens false, that the desktop has nothing to open it with).
class RecordingShell : public platform::ui::ShellOpener {
 public:
  bool OpenUrl(const std::string& target, Failure) override {
    opened.push_back(target);
    return opens;
  }
  std::vector<std::string> opened;
  bool opens = true;
};

}  // namespace testsupport
