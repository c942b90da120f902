#pragma once

#include <string>
#include <vector>

#include "platform/os/UniqueFd.h"

namespace platform::db::access {

// The file a snapshot of an Access file is kept in while a connection uses it:
// AccessSnapshot_<pid>_<letters>.sqlite in the snapshot folder (the installation's temp/),
// locked (flock) for as long as it exists, and removed when it goes. A file of that name that
// no process holds locked was left by a process that ended without removing it (a kill), and
// RemoveLeftovers takes it away; the desktop program and the service may share one folder, so
// only a lock tells a leftover from a file in use.
class SnapshotFile {
 public:
  // Makes the file, empty and locked, in folder (made when missing). The folder is opened
  // never through a link: a link or a file at its name is refused. Throws std::runtime_error
  // naming the folder and the reason.
  explicit SnapshotFile(const std::string& folder);
  ~SnapshotFile();  // removes the file, then lets the lock go
  SnapshotFile(const SnapshotFile&) = delete;
  SnapshotFile& operator=(const SnapshotFile&) = delete;

  // The name to open the file by: it goes through the folder as it was opened.
  const std::string& Path() const { return path_; }

  // The folder snapshots go to: the one set last, else temp/ beside the executable.
  static std::string Folder();
  // Sets it (start-up: the program folder's temp/).
  static void Folder(std::string folder);
  // The size up to which an Access file's snapshot is kept in memory instead (8 MiB unless set).
  static long long InMemoryUpTo();
  static void InMemoryUpTo(long long bytes);

  struct Leftover {
    std::string path;
    bool removed = false;
    std::string error;  // why it could not be removed
  };
  // Removes the snapshot files in folder that no process holds; those in use stay. Only
  // regular files of the snapshot's name, and nothing when a link or a file stands at the
  // folder's name.
  static std::vector<Leftover> RemoveLeftovers(const std::string& folder);
  // Whether a file name is a snapshot's.
  static bool IsSnapshotName(const std::string& name);

 private:
  platform::os::UniqueFd folder_;
  std::string name_;
  std::string path_;
  platform::os::UniqueFd lock_;
};

}  // namespace platform::db::access
