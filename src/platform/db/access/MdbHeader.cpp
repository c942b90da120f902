/*
 * Checks the first page of an Access file and reads what the rest of the reader needs from it. It
 * requires enough bytes and a Jet or ACE signature. The version byte is used as an index into the
 * version table, which also picks the page layout. A copy of the masked part is unmasked, so the
 * database key and code page can be read without changing the caller's bytes. A nonzero database
 * key rejects the file as encrypted.
 */
#include "platform/db/access/MdbHeader.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/db/access/MdbFile.h"

namespace platform::db::access {

namespace {

// Part of the first page (from 0x18 on, 126 bytes in Jet 3 and 128 after it) is masked with
// RC4 under a fixed key; the database key and the code page sit inside that part.
constexpr std::size_t kMaskStart = 0x18;
constexpr std::uint8_t kMaskKey[4] = {0xc7, 0xda, 0x39, 0x6b};
constexpr std::size_t kCodePage = 0x3c;
constexpr std::size_t kDatabaseKey = 0x3e;
constexpr std::size_t kVersion = 0x14;

// RC4: the key schedule shuffles s, then each byte is XORed in place with the next keystream byte,
// so applying it twice restores the data.
void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length) {
  std::array<std::uint8_t, 256> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (std::size_t n = 0; n < length; ++n) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + s[x]);
    std::swap(s[x], s[y]);
    data[n] ^= s[static_cast<std::uint8_t>(s[x] + s[y])];
  }
}

struct Version {
  const char* format;
  const char* product;
};
// The versions libmdb reads; all after Jet 3 keep Jet 4's page layout.
constexpr Version kVersions[] = {
    {"Jet 3", "Access 97"},    {"Jet 4", "Access 2000-2003"}, {"ACE 12", "Access 2007"}, {"ACE 14", "Access 2010"},
    {"ACE 15", "Access 2013"}, {"ACE 16", "Access 2016"},     {"ACE 17", "Access 2019"},
};

}  // namespace

MdbHeader MdbHeader::Read(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  const std::string file = "The file \"" + path + "\"";
  // kBytesNeeded is 0x18 + 128 = 152, which covers the longest masked part.
  if (size < kBytesNeeded) {
    throw MdbError(MdbProblem::NotJet, file + " is too short to be an Access database.");
  }
  // Byte 0 must be zero, and the 15 bytes from offset 4 must hold one of the two signatures.
  if (bytes[0] != 0 ||
      (std::memcmp(bytes + 4, "Standard Jet DB", 15) != 0 && std::memcmp(bytes + 4, "Standard ACE DB", 15) != 0)) {
    throw MdbError(MdbProblem::NotJet,
                   file + " is not an Access database: it has neither the Jet nor the ACE signature.");
  }
  MdbHeader header;
  header.version = bytes[kVersion];
  // The version byte must index kVersions: its seven entries allow 0 to 6, so 7 or above is
  // refused.
  if (header.version >= static_cast<int>(std::size(kVersions))) {
    throw MdbError(MdbProblem::Version,
                   "The Access file \"" + path + "\" is of version " + HexByte(header.version) +
                       ", newer than Access 2019; this reader reads Access 97 to Access 2019 files.");
  }
  header.formatName = kVersions[header.version].format;
  // Only version 0 uses the Jet 3 layout; every other accepted version uses Jet 4's.
  header.layout = header.version == 0 ? MdbLayout::Jet3() : MdbLayout::Jet4();

  // The copy keeps the caller's bytes masked; only the copy is unmasked.
  std::vector<std::uint8_t> clear(bytes, bytes + kBytesNeeded);
  Rc4(kMaskKey, sizeof kMaskKey, clear.data() + kMaskStart, header.layout.jet3 ? 126 : 128);
  // The four key bytes at 0x3e end at 0x42, inside the unmasked part for both generations.
  if (Get32(clear.data() + kDatabaseKey) != 0) {
    throw MdbError(MdbProblem::Encrypted, "The Access file \"" + path + "\" (" + kVersions[header.version].product +
                                              ") is encrypted; only files without encryption can be read.");
  }
  header.codePage = Get16(clear.data() + kCodePage);
  return header;
}

}  // namespace platform::db::access
