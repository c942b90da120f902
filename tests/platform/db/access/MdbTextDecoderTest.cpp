// Stored text to UTF-8: Jet 4's UTF-16 with its compressed runs, Jet 3's code pages, and
// units that are no character handed over as U+FFFD rather than lost or cut.
#include <gtest/gtest.h>

#include "platform/db/access/MdbTextDecoder.h"

using platform::db::access::MdbTextDecoder;

namespace {

struct TextCase {
  const char* name;
  std::string stored;
  std::string text;
};

// Builds a string from byte values; values above 127 become negative chars, which Decode reads
// back as uint8_t.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Decode(const MdbTextDecoder& decoder, const std::string& stored) {
  // out is filled beforehand so the test shows that Decode replaces the text rather than appending
  // to it.
  std::string out = "left over";
  decoder.Decode(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size(), out);
  return out;
}

}  // namespace

TEST(MdbTextDecoder, Jet4TextInAllItsForms) {
  // The cases marked Compressed begin with 0xff 0xfe. Units that are no character, such as a lone
  // surrogate or an odd last byte, each become one U+FFFD, and the text around them is kept.
  const TextCase cases[] = {
      {"Empty", "", ""},
      {"Utf16", Bytes({'O', 0, 'K', 0, 0xe9, 0}), "OKé"},
      {"Compressed", Bytes({0xff, 0xfe, 'J', 0xfc, 'r', 'g', 'e', 'n'}), "Jürgen"},
      {"CompressedWithATwoByteRun", Bytes({0xff, 0xfe, 'a', 0, 0x2d, 0x4e, 0xe9, 0x00, 0, 'b'}), "a中éb"},
      {"CompressedEndingTwoByte", Bytes({0xff, 0xfe, 'x', 0, 0x3d, 0xd8, 0x01, 0xde}), "x😁"},
      {"SurrogatePair", Bytes({0x3d, 0xd8, 0x00, 0xde, '!', 0}), "😀!"},
      {"CharacterWithAZeroLowByte", Bytes({0x00, 0x4e, 0x00, 0x01}), "一Ā"},
      {"LoneHighSurrogateAtTheEnd", Bytes({'a', 0, 0x3d, 0xd8}), "a\xEF\xBF\xBD"},
      {"LoneHighSurrogateBeforeACharacter", Bytes({0x3d, 0xd8, 'a', 0}),
       "\xEF\xBF\xBD"
       "a"},
      {"LoneLowSurrogate", Bytes({0x00, 0xde, 'a', 0}),
       "\xEF\xBF\xBD"
       "a"},
      {"OddLastByte", Bytes({'a', 0, 'b'}), "a\xEF\xBF\xBD"},
  };
  // Only the Jet 3 test passes true as the first argument; code page 0 is unused here.
  const MdbTextDecoder decoder(false, 0, "x.mdb");
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(decoder, c.stored), c.text);
  }
}

TEST(MdbTextDecoder, Jet3TextInItsCodePage) {
  const MdbTextDecoder western(true, 1252, "x.mdb");
  EXPECT_EQ(Decode(western, Bytes({'J', 0xfc, 'r', 'g', 'e', 'n', ' ', 0x80})), "Jürgen €");
  // 0x81 is no character of Windows-1252.
  EXPECT_EQ(Decode(western, Bytes({'a', 0x81, 'b'})),
            "a\xEF\xBF\xBD"
            "b");
  // With code page 0, byte 0xe9 still decodes as é.
  const MdbTextDecoder unnamed(true, 0, "x.mdb");
  EXPECT_EQ(Decode(unnamed, Bytes({0xe9})), "é");
  const MdbTextDecoder cyrillic(true, 1251, "x.mdb");
  EXPECT_EQ(Decode(cyrillic, Bytes({0xc8, 0xe2, 0xe0, 0xed})), "Иван");
}
