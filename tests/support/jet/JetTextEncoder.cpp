/*
 * Turns UTF-8 text into stored Jet bytes by one of four paths. Jet 3 text goes through iconv to
 * the code page. Other text takes an all-ASCII fast path when compression is allowed. Failing
 * that, it is decoded to UTF-16 and run through a shortest-encoding search for the compressed
 * form, falling back to plain UTF-16LE. The iconv handle is opened on the first Jet 3 conversion,
 * reused after that and closed by the destructor.
 */
#include "support/jet/JetTextEncoder.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

namespace jettest {

JetTextEncoder::JetTextEncoder(const JetFormatSpec& spec, std::uint16_t codePage)
    : jet3_(spec.Jet3()), codePage_(codePage) {}

JetTextEncoder::~JetTextEncoder() {
  if (iconv_ != nullptr) ::iconv_close(static_cast<iconv_t>(iconv_));
}

std::string JetTextEncoder::Encode(std::string_view utf8, bool compress, std::size_t& units) {
  // Jet 3 text is never compressed, so units is simply the byte count the code page gives.
  if (jet3_) {
    std::string bytes = ToCodePage(utf8);
    units = bytes.size();
    return bytes;
  }
  // With n ASCII characters, packing takes n+2 bytes against 2n plain, so "ab" is 4 bytes either
  // way and only three or more characters save anything. Ascii also bars zero bytes, which would
  // read as a switch.
  if (compress && utf8.size() > 2 && Ascii(utf8)) {
    // The common case, compressed to one byte a character without more ado.
    units = utf8.size();
    std::string packed = "\xff\xfe";
    packed += utf8;
    return packed;
  }
  const std::u16string text = Utf16(utf8);
  // A character beyond U+FFFF counts as two units here, since it becomes a surrogate pair.
  units = text.size();
  if (compress) {
    std::string packed = Compressed(text);
    // An empty result means packing cannot hold the text or would not be shorter, so plain UTF-16
    // follows.
    if (!packed.empty()) return packed;
  }
  std::string plain;
  plain.reserve(text.size() * 2);
  // Low byte first, as UTF-16LE stores it.
  for (char16_t unit : text) {
    plain.push_back(static_cast<char>(unit & 0xff));
    plain.push_back(static_cast<char>(unit >> 8));
  }
  return plain;
}

bool JetTextEncoder::Ascii(std::string_view utf8) {
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte >= 0x80) return false;
  }
  return true;
}

std::string JetTextEncoder::EncodeName(std::string_view utf8) {
  std::size_t units = 0;
  return Encode(utf8, false, units);
}

std::u16string JetTextEncoder::Utf16(std::string_view utf8) const {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xe0) == 0xc0) {
      extra = 1;
      code = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      extra = 2;
      code = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      throw std::runtime_error("text is no valid UTF-8");
    }
    // A lead byte whose continuation bytes would run past the end throws instead of reading beyond
    // the text.
    if (at + extra >= utf8.size()) throw std::runtime_error("text is no valid UTF-8");
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[at + k]);
      if ((next & 0xc0) != 0x80) throw std::runtime_error("text is no valid UTF-8");
      code = (code << 6) | (next & 0x3f);
    }
    // This is the smallest code point each sequence length may carry. Checking it rejects overlong
    // forms such as C0 80 for U+0000; the same test rejects values above U+10FFFF and surrogate
    // halves.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
      throw std::runtime_error("text is no valid UTF-8");
    // For U+1F600, subtracting 0x10000 leaves 0xF600, which gives the high unit 0xD83D (0xD800 +
    // 0x3D) and the low unit 0xDE00 (0xDC00 + 0x200).
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    at += extra + 1;
  }
  return out;
}

// The shortest encoding in Jet's compressed form, or nothing when it cannot hold the text
// or is not shorter than plain UTF-16. A unit whose low byte is zero fits neither run: in
// a two-byte run its zero byte would read as a switch.
std::string JetTextEncoder::Compressed(const std::u16string& units) {
  // A quarter of the maximum, so adding a few bytes never wraps and it still exceeds any real
  // cost.
  constexpr std::size_t kNever = static_cast<std::size_t>(-1) / 4;
  for (char16_t unit : units)
    if ((unit & 0xff) == 0) return {};
  // cost[m]: the shortest length so far ending in mode m (0 one-byte, 1 two-byte);
  // from[k][m]: the mode before unit k when unit k is written in mode m.
  std::size_t cost[2] = {2, kNever};  // the 0xff 0xfe mark; the text starts in one-byte mode
  std::vector<std::uint8_t> from(units.size() * 2);
  for (std::size_t k = 0; k < units.size(); ++k) {
    const bool narrow = units[k] < 0x100;
    std::size_t next[2];
    // Switching modes costs one zero byte, hence the +1 on the other mode's cost.
    const bool stayNarrow = cost[0] <= cost[1] + 1;
    // A narrow unit takes one byte in a one-byte run; a wide unit cannot appear there at all.
    next[0] = narrow ? (stayNarrow ? cost[0] : cost[1] + 1) + 1 : kNever;
    from[k * 2] = stayNarrow ? 0 : 1;
    const bool stayWide = cost[1] <= cost[0] + 1;
    next[1] = (stayWide ? cost[1] : cost[0] + 1) + 2;
    from[k * 2 + 1] = stayWide ? 1 : 0;
    cost[0] = next[0];
    cost[1] = next[1];
  }
  int mode = cost[0] <= cost[1] ? 0 : 1;
  // For "é中", é leaves costs 3 and 5, and 中 then costs min(5, 3+1)+2 = 6. That is not under the 4
  // plain bytes, so nothing is returned.
  if (cost[mode] >= units.size() * 2) return {};
  std::vector<std::uint8_t> modes(units.size());
  // Walks back from the cheaper final mode through from to recover each unit's mode.
  for (std::size_t k = units.size(); k-- > 0;) {
    modes[k] = static_cast<std::uint8_t>(mode);
    mode = from[k * 2 + mode];
  }
  std::string out = "\xff\xfe";
  int current = 0;
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (modes[k] != current) {
      out.push_back('\0');
      current = modes[k];
    }
    out.push_back(static_cast<char>(units[k] & 0xff));
    // Only two-byte runs carry the high byte.
    if (current == 1) out.push_back(static_cast<char>(units[k] >> 8));
  }
  return out;
}

std::string JetTextEncoder::ToCodePage(std::string_view utf8) {
  if (iconv_ == nullptr) {
    const std::string name = "CP" + std::to_string(codePage_);
    iconv_t handle = ::iconv_open(name.c_str(), "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no conversion to code page " + name);
    iconv_ = handle;
  }
  // Leaves room for twice the input bytes plus a little more.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  ::iconv(static_cast<iconv_t>(iconv_), nullptr, nullptr, nullptr, nullptr);
  if (::iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1))
    throw std::runtime_error("text has a character code page " + std::to_string(codePage_) + " lacks");
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace jettest
