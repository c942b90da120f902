#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::db::access {

// Turns the stored bytes of a Text or Memo value into UTF-8. Jet 4 and ACE keep text as
// UTF-16LE (surrogate pairs included), often in Jet's compressed form: it begins 0xFF 0xFE,
// then one byte a character for runs of Latin-1 and two for the others, a 0x00 switching
// between the two. Jet 3 keeps text in the database's code page. A unit that is no character
// (a lone surrogate, an odd last byte, a byte the code page does not map) becomes U+FFFD, so
// a value is always handed over. Owns its converter.
class MdbTextDecoder {
 public:
  // For Jet 4 and later (jet3 false) the code page is not used. Throws MdbError Version when a
  // Jet 3 file names a code page this system cannot convert; path names the file.
  MdbTextDecoder(bool jet3, std::uint16_t codePage, const std::string& path);
  ~MdbTextDecoder();
  MdbTextDecoder(const MdbTextDecoder&) = delete;
  MdbTextDecoder& operator=(const MdbTextDecoder&) = delete;

  // Replaces out with the text of the bytes.
  void Decode(const std::uint8_t* bytes, std::size_t size, std::string& out) const;

  static void DecodeUtf16(const std::uint8_t* bytes, std::size_t size, std::string& out);

 private:
  void DecodeCodePage(const std::uint8_t* bytes, std::size_t size, std::string& out) const;

  bool jet3_;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace platform::db::access
