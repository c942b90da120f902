#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/UniqueFd.h"

namespace platform::zip {

// A member as an extraction left it: the file it wrote, kept open, and the folder it wrote it
// in, so that the member is read back through what the extraction made and never by its name
// again. A name in a folder others may write to can be swapped for a link, or for another file,
// between the extraction and the read; the read then refuses, and reads nothing of what stands
// there instead.
//
// The member owns both descriptors; they close when it goes (the unpacked file itself stays
// where it is until its caller removes it).
class ExtractedMember {
 public:
  ExtractedMember(std::string name, std::string path, os::UniqueFd folder, os::UniqueFd file, std::uint64_t size);

  // The name it was written under in its folder, and the whole path (for messages).
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

  // The member's bytes, read through the extraction's own descriptor, once its name in the folder
  // is found to name that very file still (no link, no other file in its place) and the file to
  // hold what was written into it. False, with why ("... was replaced after it was unpacked"),
  // when it does not, or the read fails; bytes are then empty.
  bool ReadBack(std::vector<unsigned char>& bytes, std::string& why) const;

 private:
  std::string name_, path_;
  os::UniqueFd folder_, file_;
  std::uint64_t size_;
};

}  // namespace platform::zip
