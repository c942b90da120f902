#include "platform/db/access/SnapshotFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/os/AppIdentity.h"

namespace fs = std::filesystem;

namespace platform::db::access {

namespace {

constexpr const char* kPrefix = "AccessSnapshot_";
constexpr const char* kSuffix = ".sqlite";

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}

std::string& FolderSetting() {
  static std::string folder;
  return folder;
}

constexpr long long kInMemoryUpTo = 8ll << 20;

long long& InMemorySetting() {
  static long long bytes = kInMemoryUpTo;
  return bytes;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string SnapshotFile::Folder() {
  const std::lock_guard<std::mutex> hold(FolderMutex());
  if (!FolderSetting().empty()) return FolderSetting();
  return platform::os::AppIdentity::ExecutableFolder() + "/temp";
}

void SnapshotFile::Folder(std::string folder) {
  const std::lock_guard<std::mutex> hold(FolderMutex());
  FolderSetting() = std::move(folder);
}

long long SnapshotFile::InMemoryUpTo() {
  const std::lock_guard<std::mutex> hold(FolderMutex());
  return InMemorySetting();
}

void SnapshotFile::InMemoryUpTo(long long bytes) {
  const std::lock_guard<std::mutex> hold(FolderMutex());
  InMemorySetting() = bytes;
}

bool SnapshotFile::IsSnapshotName(const std::string& name) {
  const std::size_t prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
  return name.size() > prefix + suffix && name.compare(0, prefix, kPrefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kSuffix) == 0;
}

SnapshotFile::SnapshotFile(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    throw std::runtime_error("The folder " + folder + " for the snapshot of the Access file cannot be made: " +
                             ec.message() + ".");
  // The file is locked right after it is made; a start-up clean-up that takes it in between
  // removes it, which the check below sees, and the next name is tried.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string name = folder + "/" + kPrefix + std::to_string(::getpid()) + "_XXXXXX" + kSuffix;
    const int fd = ::mkostemps(name.data(), static_cast<int>(std::strlen(kSuffix)), O_CLOEXEC);
    if (fd < 0)
      throw std::runtime_error("The snapshot of the Access file cannot be made in " + folder + ": " +
                               std::strerror(errno) + ".");
    platform::os::UniqueFd file(fd);
    struct stat own {}, at {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &own) != 0 || ::lstat(name.c_str(), &at) != 0 ||
        !SameFile(own, at))
      continue;
    path_ = std::move(name);
    lock_ = std::move(file);
    return;
  }
  throw std::runtime_error("The snapshot of the Access file cannot be made in " + folder +
                           ": its files are taken away as soon as they are made.");
}

SnapshotFile::~SnapshotFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::vector<SnapshotFile::Leftover> SnapshotFile::RemoveLeftovers(const std::string& folder) {
  std::vector<Leftover> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsSnapshotName(name)) continue;
    const std::string path = it->path().string();
    platform::os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat own {}, at {};
    if (!fd || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a process uses it
    // Removed only while locked, and only if the name still is that file.
    if (::lstat(path.c_str(), &at) != 0 || !SameFile(own, at)) continue;
    Leftover l;
    l.path = path;
    l.removed = ::unlink(path.c_str()) == 0;
    if (!l.removed) l.error = std::strerror(errno);
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace platform::db::access
