/*
 * Opens an Access file for page reads and turns each way opening can fail into an MdbError with a
 * readable message. The constructor checks the name with stat, opens it without blocking, checks
 * the opened descriptor again with fstat, records its stamp and passes the first bytes to
 * MdbHeader::Read. Read then fetches whole pages with pread at page number times page size, so
 * reads never depend on a shared file position. Failed stat and open calls go through
 * ThrowNotThere, which sorts the error into Missing, WindowsPath or Unreadable.
 */
#include "platform/db/access/MdbPageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/db/access/MdbDamage.h"

namespace platform::db::access {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void ThrowUnreadable(const std::string& path, int error) {
  throw MdbError(MdbProblem::Unreadable,
                 "The Access file " + Quoted(path) + " cannot be read: " + std::strerror(error) + ".");
}

// What stat or open said when the file is not there.
[[noreturn]] void ThrowNotThere(const std::string& path, int error) {
  // Only ENOENT and ENOTDIR mean nothing is there; any other error, such as a refused permission,
  // is reported as Unreadable.
  if (error != ENOENT && error != ENOTDIR) ThrowUnreadable(path, error);
  // A missing name in Windows form gets its own problem, since a local path of that shape will not
  // resolve.
  if (MdbPageFile::IsWindowsPath(path)) {
    throw MdbError(MdbProblem::WindowsPath, "The Access file " + Quoted(path) +
                                                " is named by a Windows path; the file must be on a local path or a "
                                                "mounted share.");
  }
  throw MdbError(MdbProblem::Missing, "The Access file " + Quoted(path) + " does not exist.");
}

MdbFileStamp StampFrom(const struct stat& st) {
  MdbFileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  // Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// A folder gets its own message; FIFOs, devices and other non-regular files share the second one.
void RequireRegularFile(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    throw MdbError(MdbProblem::Unreadable, "The Access file " + Quoted(path) + " is a folder, not a file.");
  }
  if (!S_ISREG(st.st_mode)) {
    throw MdbError(MdbProblem::Unreadable, "The Access file " + Quoted(path) + " is not a regular file.");
  }
}

// Reads up to size bytes at offset; fewer only at the end of the file.
std::size_t ReadAt(const std::string& path, int fd, std::uint8_t* into, std::size_t size, off_t offset) {
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so the read is repeated. EINTR is retried, and 0 ends
  // the loop at end of file, which is why callers compare the count with size.
  while (done < size) {
    const ssize_t n = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowUnreadable(path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

bool MdbPageFile::IsWindowsPath(const std::string& path) {
  // Any backslash counts, as does an ASCII letter followed by a colon, so a name such as "a:b" is
  // also taken as Windows form.
  if (path.find('\\') != std::string::npos) return true;
  const bool driveLetter =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return driveLetter;
}

MdbFileStamp MdbPageFile::StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowNotThere(path, errno);
  return StampFrom(st);
}

MdbPageFile::MdbPageFile(const std::string& path) : path_(path) {
  if (path.empty()) throw MdbError(MdbProblem::Missing, "No Access file is named (the data source is empty).");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowNotThere(path, errno);
  RequireRegularFile(path, st);
  // Non-blocking, so that a FIFO put at the name after the look above is never waited at.
  fd_ = platform::os::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd_) ThrowNotThere(path, errno);
  // The opened descriptor is checked again because the name may point elsewhere after the stat
  // above; the stamp is taken from what was actually opened.
  if (::fstat(fd_.get(), &st) != 0) ThrowUnreadable(path, errno);
  RequireRegularFile(path, st);
  stamp_ = StampFrom(st);

  std::uint8_t first[MdbHeader::kBytesNeeded];
  // A file shorter than the header gives a smaller count, and MdbHeader::Read receives that count
  // to judge it.
  const std::size_t got = ReadAt(path, fd_.get(), first, sizeof first, 0);
  header_ = MdbHeader::Read(path, first, got);
}

void MdbPageFile::Read(std::uint32_t page, std::vector<std::uint8_t>& buffer) const {
  const std::uint32_t size = Layout().pageSize;
  buffer.resize(size);
  // Casting before multiplying keeps large pages from wrapping in 32 bits: page 1048576 at 4096
  // bytes is exactly 2^32.
  const off_t offset = static_cast<off_t>(page) * size;
  const std::size_t got = ReadAt(path_, fd_.get(), buffer.data(), size, offset);
  if (got < size) {
    struct stat st {};
    // The file's length is reported for context, or -1 when fstat fails.
    const long long length = ::fstat(fd_.get(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    throw MdbDamage(page, "the file ends before the page does (" + std::to_string(length) + " bytes)");
  }
}

}  // namespace platform::db::access
