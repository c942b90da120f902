#include "platform/db/access/MdbTextDecoder.h"

#include <cerrno>

#include "core/Text.h"
#include "platform/db/access/MdbFile.h"

namespace platform::db::access {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr std::uint32_t kReplacement = 0xfffd;

// Pairs UTF-16 units into characters as they come.
class Utf16Sink {
 public:
  explicit Utf16Sink(std::string& out) : out_(out) {}
  void Unit(std::uint16_t u) {
    if (u >= 0xdc00 && u <= 0xdfff) {
      if (high_ != 0) {
        core::AppendUtf8(out_, 0x10000 + ((high_ - 0xd800) << 10) + (u - 0xdc00));
        high_ = 0;
      } else {
        core::AppendUtf8(out_, kReplacement);
      }
      return;
    }
    Flush();
    if (u >= 0xd800 && u <= 0xdbff) {
      high_ = u;
    } else {
      core::AppendUtf8(out_, u);
    }
  }
  // A high surrogate that no low one followed.
  void Flush() {
    if (high_ != 0) core::AppendUtf8(out_, kReplacement);
    high_ = 0;
  }

 private:
  std::string& out_;
  std::uint32_t high_ = 0;
};

}  // namespace

MdbTextDecoder::MdbTextDecoder(bool jet3, std::uint16_t codePage, const std::string& path) : jet3_(jet3) {
  if (!jet3_) return;
  // Jet 3 files that name no code page were written in Western European (Windows-1252).
  const std::string name = "CP" + std::to_string(codePage == 0 ? 1252 : codePage);
  converter_ = iconv_open("UTF-8", name.c_str());
  if (converter_ == kNoConverter) {
    throw MdbError(MdbProblem::Version, "The Access file \"" + path + "\" (Access 97) keeps its texts in code page " +
                                            std::to_string(codePage) + ", which this system cannot convert.");
  }
}

MdbTextDecoder::~MdbTextDecoder() {
  if (converter_ != kNoConverter) iconv_close(converter_);
}

void MdbTextDecoder::Decode(const std::uint8_t* bytes, std::size_t size, std::string& out) const {
  if (jet3_) {
    DecodeCodePage(bytes, size, out);
  } else {
    DecodeUtf16(bytes, size, out);
  }
}

void MdbTextDecoder::DecodeUtf16(const std::uint8_t* bytes, std::size_t size, std::string& out) {
  out.clear();
  out.reserve(size + size / 2);
  Utf16Sink sink(out);
  // A compressed value begins 0xFF 0xFE and starts in its one-byte mode.
  const bool compressedValue = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
  bool oneByte = compressedValue;
  std::size_t i = compressedValue ? 2 : 0;
  while (i < size) {
    // In a compressed value a 0 switches modes: no character of such a text has a 0 byte in
    // its two-byte runs (a text with one is stored uncompressed).
    if (compressedValue && bytes[i] == 0) {
      oneByte = !oneByte;
      ++i;
    } else if (oneByte) {
      sink.Unit(bytes[i]);
      ++i;
    } else if (i + 1 < size) {
      sink.Unit(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
      i += 2;
    } else {
      sink.Flush();
      core::AppendUtf8(out, kReplacement);
      ++i;
    }
  }
  sink.Flush();
}

void MdbTextDecoder::DecodeCodePage(const std::uint8_t* bytes, std::size_t size, std::string& out) const {
  out.clear();
  out.resize(size * 4 + 4);
  iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes));
  std::size_t inLeft = size;
  char* to = out.data();
  std::size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(converter_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // A byte the code page does not map: U+FFFD (3 bytes in UTF-8; room was reserved for 4 a byte).
    *to++ = static_cast<char>(0xef);
    *to++ = static_cast<char>(0xbf);
    *to++ = static_cast<char>(0xbd);
    toLeft -= 3;
    ++in;
    --inLeft;
  }
  out.resize(out.size() - toLeft);
}

}  // namespace platform::db::access
