#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/jet/JetFormatSpec.h"

namespace jettest {

// Turns UTF-8 text into the bytes a Jet file stores for it. Jet 4 and ACE keep UTF-16LE,
// compressed where the column allows it and it makes the text shorter (runs of characters
// below U+0100 one byte each, a zero byte switching between one-byte and two-byte runs);
// Jet 3 keeps the bytes of the database's code page. Throws std::runtime_error for text
// that is no valid UTF-8 or has a character the code page lacks. Not for use from two
// threads at once.
class JetTextEncoder {
 public:
  JetTextEncoder(const JetFormatSpec& spec, std::uint16_t codePage);
  ~JetTextEncoder();
  JetTextEncoder(const JetTextEncoder&) = delete;
  JetTextEncoder& operator=(const JetTextEncoder&) = delete;

  // The stored bytes of text; units gets its length in the units a Text column's size
  // counts (UTF-16 code units, or code page bytes in Jet 3).
  std::string Encode(std::string_view utf8, bool compress, std::size_t& units);
  // A name in a table definition: UTF-16LE uncompressed, or code page bytes in Jet 3.
  std::string EncodeName(std::string_view utf8);
  std::uint16_t CodePage() const { return codePage_; }

 private:
  std::u16string Utf16(std::string_view utf8) const;
  std::string ToCodePage(std::string_view utf8);
  static std::string Compressed(const std::u16string& units);
  static bool Ascii(std::string_view utf8);

  bool jet3_;
  std::uint16_t codePage_;
  void* iconv_ = nullptr;  // iconv_t from UTF-8 to the code page, opened on first use
};

}  // namespace jettest
