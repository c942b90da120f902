#pragma once

// A stand-in for the desktop's opener: an executable `xdg-open` shell script in a fresh folder
// of its own, that folder put first on the PATH while the object lives (the PATH is restored
// when it goes). The script runs with its folder as $DIR, so it can leave notes there.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace testsupport {

class FakeXdgOpen {
 public:
  // body: the script's lines after "#!/bin/sh" and the line that sets DIR.
  explicit FakeXdgOpen(const std::string& body) {
    std::string templ = (std::filesystem::temp_directory_path() / "k30418-xdg-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return;
    folder_ = templ;
    {
      std::ofstream script(Program());
      script << "#!/bin/sh\nDIR='" << folder_.string() << "'\n" << body << "\n";
    }
    ::chmod(Program().c_str(), 0755);
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    const std::string path = folder_.string() + (oldPath_ ? ":" + *oldPath_ : std::string());
    ::setenv("PATH", path.c_str(), 1);
  }
  ~FakeXdgOpen() {
    if (oldPath_)
      ::setenv("PATH", oldPath_->c_str(), 1);
    else
      ::unsetenv("PATH");
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  FakeXdgOpen(const FakeXdgOpen&) = delete;
  FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

  bool Ok() const { return !folder_.empty(); }
  std::filesystem::path Folder() const { return folder_; }
  std::filesystem::path Program() const { return folder_ / "xdg-open"; }
  // A note the script left in its folder, without its line end; nothing when there is none.
  std::optional<std::string> Note(const std::string& name) const {
    std::ifstream in(folder_ / name);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> oldPath_;
};

}  // namespace testsupport
