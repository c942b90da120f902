#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/access/MdbFile.h"
#include "platform/db/access/MdbHeader.h"
#include "platform/os/UniqueFd.h"

namespace platform::db::access {

// One Access file opened for reading its pages. Opening tells every reason the file cannot be
// read as an Access database (nothing at the path, a path in Windows form, no permission, not a
// regular file, no Jet or ACE header, a version or an encryption this reader does not read),
// so that libmdb is only ever given a file that passed. A page is only handed out whole.
// Owns its descriptor.
class MdbPageFile {
 public:
  // Throws MdbError: Missing, WindowsPath, Unreadable, NotJet, Version, Encrypted.
  explicit MdbPageFile(const std::string& path);

  const std::string& Path() const { return path_; }
  const MdbHeader& Header() const { return header_; }
  const MdbLayout& Layout() const { return header_.layout; }
  const MdbFileStamp& Stamp() const { return stamp_; }

  // Reads the whole page into buffer (sized to the page). Throws MdbDamage when the file ends
  // before the page does, MdbError Unreadable when the system cannot read it.
  void Read(std::uint32_t page, std::vector<std::uint8_t>& buffer) const;

  // Throws MdbError: Missing (WindowsPath for a path in Windows form), Unreadable.
  static MdbFileStamp StampOf(const std::string& path);
  // \\server\share\x.mdb, e:\derared\x.mdb, derared\x.mdb: a name only Windows resolves.
  static bool IsWindowsPath(const std::string& path);

 private:
  std::string path_;
  platform::os::UniqueFd fd_;
  MdbHeader header_;
  MdbFileStamp stamp_;
};

}  // namespace platform::db::access
