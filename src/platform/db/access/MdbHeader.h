#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/db/access/MdbLayout.h"

namespace platform::db::access {

// What the first page of an Access file says of it.
struct MdbHeader {
  int version = 1;             // the version byte: 0 Jet 3, 1 Jet 4, 2 and on ACE
  std::string formatName;      // "Jet 3", "Jet 4", "ACE 12" ...
  std::uint16_t codePage = 0;  // the code page of Jet 3 texts (0: none named)
  MdbLayout layout;

  // The bytes of the header this reader looks at: a shorter file is no Access database.
  static constexpr std::size_t kBytesNeeded = 0x18 + 128;

  // Reads the header from the file's first bytes. Throws MdbError: NotJet (no Jet or ACE
  // signature), Version (a version this reader does not read) or Encrypted (the database key
  // is set: the pages are encoded or encrypted). path only names the file in the message.
  static MdbHeader Read(const std::string& path, const std::uint8_t* bytes, std::size_t size);
};

}  // namespace platform::db::access
