#include "platform/db/access/SnapshotFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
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

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the snapshot folder itself never through a link (the folder above it may be one: an
// installation reached through a link). With make, a missing folder is made. An invalid
// descriptor with errno set when it cannot be opened (ELOOP or ENOTDIR: a link or a file there).
platform::os::UniqueFd OpenFolder(const std::string& folder, bool make) {
  const fs::path path(folder);
  const std::string parentPath = path.parent_path().empty() ? "." : path.parent_path().string();
  const std::string name = path.filename().string();
  platform::os::UniqueFd parent(::open(parentPath.c_str(), kFolderFlags));
  if (!parent) return {};
  int fd = ::openat(parent.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT && make) {
    if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return {};
    fd = ::openat(parent.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
  }
  return platform::os::UniqueFd(fd);
}

// Letters for a file name of our own making.
std::string RandomLetters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string out;
  for (int i = 0; i < 6; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
  return out;
}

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
  fs::create_directories(fs::path(folder).parent_path(), ec);
  folder_ = OpenFolder(folder, true);
  if (!folder_)
    throw std::runtime_error("The folder " + folder + " for the snapshot of the Access file cannot be used: " +
                             (errno == ELOOP || errno == ENOTDIR
                                  ? std::string("it is a link or no folder; nothing is written through it")
                                  : std::string(std::strerror(errno))) +
                             ".");
  // The file is made in the folder as opened, never through a link, and locked right after;
  // a start-up clean-up that takes it in between removes it, which the check below sees, and
  // the next name is tried.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string name = kPrefix + std::to_string(::getpid()) + "_" + RandomLetters() + kSuffix;
    const int fd = ::openat(folder_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0)
      throw std::runtime_error("The snapshot of the Access file cannot be made in " + folder + ": " +
                               std::strerror(errno) + ".");
    platform::os::UniqueFd file(fd);
    struct stat own {
    }, at{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &own) != 0 ||
        ::fstatat(folder_.get(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(own, at))
      continue;
    // The database engine opens the file by a name that goes through the folder as opened.
    path_ = "/proc/self/fd/" + std::to_string(folder_.get()) + "/" + name;
    name_ = std::move(name);
    lock_ = std::move(file);
    return;
  }
  throw std::runtime_error("The snapshot of the Access file cannot be made in " + folder +
                           ": its files are taken away as soon as they are made.");
}

SnapshotFile::~SnapshotFile() {
  if (!name_.empty()) ::unlinkat(folder_.get(), name_.c_str(), 0);
}

std::vector<SnapshotFile::Leftover> SnapshotFile::RemoveLeftovers(const std::string& folder) {
  std::vector<Leftover> out;
  // A link or a file at the folder's name is no folder of ours: nothing behind it is touched.
  const platform::os::UniqueFd dir = OpenFolder(folder, false);
  if (!dir) return out;
  std::vector<std::string> names;
  if (DIR* list = ::fdopendir(::dup(dir.get()))) {
    while (const dirent* entry = ::readdir(list))
      if (IsSnapshotName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(list);
  }
  for (const std::string& name : names) {
    platform::os::UniqueFd fd(
        ::openat(dir.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat own {
    }, at{};
    if (!fd || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a process uses it
    // Removed only while locked, and only if the name still is that file.
    if (::fstatat(dir.get(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(own, at)) continue;
    Leftover l;
    l.path = folder + "/" + name;
    l.removed = ::unlinkat(dir.get(), name.c_str(), 0) == 0;
    if (!l.removed) l.error = std::strerror(errno);
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace platform::db::access
