/*
 * Reads an extracted member back through descriptors kept from its extraction. The open file is
 * looked at with fstat, and its name is looked up again in the kept folder without following
 * links. The read goes ahead only when both are the same regular file and it still has the size
 * that was recorded.
 */
#include "platform/zip/ExtractedMember.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::zip {

ExtractedMember::ExtractedMember(std::string name, std::string path, os::UniqueFd folder, os::UniqueFd file,
                                 std::uint64_t size)
    : name_(std::move(name)), path_(std::move(path)), folder_(std::move(folder)), file_(std::move(file)), size_(size) {}

bool ExtractedMember::ReadBack(std::vector<unsigned char>& bytes, std::string& why) const {
  bytes.clear();
  struct stat made {};
  if (!file_ || ::fstat(file_.get(), &made) != 0) {
    why = "cannot read " + path_ + ": " + (file_ ? std::strerror(errno) : "it was not unpacked");
    return false;
  }
  // The name, looked at in the folder the extraction wrote in, link or not.
  struct stat named {};
  if (::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_dev != made.st_dev || named.st_ino != made.st_ino) {
    why = path_ + " was replaced after it was unpacked";
    return false;
  }
  // A size other than the one written means the file was altered through another descriptor or
  // path.
  if (static_cast<std::uint64_t>(made.st_size) != size_) {
    why = path_ + " was changed after it was unpacked";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size_));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread at explicit offsets neither depends on nor moves the descriptor's shared file offset.
    const ssize_t n = ::pread(file_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before the end means the file shrank during the read, so it is reported as
    // changed.
    if (n <= 0) {
      why = n < 0 ? "cannot read " + path_ + ": " + std::strerror(errno) : path_ + " was changed after it was unpacked";
      bytes.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform::zip
