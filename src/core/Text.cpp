/*
 * Text helpers built around positions that count from 1. InStr returns 0 for not found, and
 * position 0 passed to Mid or InStr raises an invalid-call error. Case folding and trimming touch
 * only ASCII letters and the space character, so the bytes of multi-byte UTF-8 text pass through
 * unchanged.
 */
#include "core/Text.h"

#include "core/RuntimeError.h"

namespace core {

namespace {

// Only a to z and A to Z change; every other byte, including bytes above 127, is kept.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string LTrim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

// Only spaces are trimmed; tabs and line breaks stay.
std::string Trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string UCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string Left(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string Right(std::string_view s, std::size_t n) {
  // Asking for at least the whole length returns the whole text.
  if (n >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - n));
}

std::string Mid(std::string_view s, std::size_t start1, std::size_t n) {
  // Position 0 does not exist in a 1-based text; it is a caller's mistake, not an empty result.
  if (start1 == 0) Raise(err::kInvalidCall, "Mid");
  // Example: Mid("abcdef", 3, 2) gives "cd". A start past the end gives empty text, and a count
  // that runs past the end stops there.
  if (start1 > s.size()) return std::string();
  return std::string(s.substr(start1 - 1, n));
}

std::size_t InStr(std::string_view s, std::string_view what, std::size_t start1, bool ignoreCase) {
  if (start1 == 0) Raise(err::kInvalidCall, "InStr");
  // Example: InStr("abcabc", "c", 4) searches from index 3, finds index 5 and returns 6. An empty
  // search text is found at the start position itself.
  if (start1 > s.size()) return 0;
  if (what.empty()) return start1;
  if (!ignoreCase) {
    std::size_t p = s.find(what, start1 - 1);
    return p == std::string_view::npos ? 0 : p + 1;
  }
  // Both texts are lowered, ASCII only, and the copies are searched; positions still match because
  // lowering keeps lengths.
  std::string hay = LCase(s);
  std::string needle = LCase(what);
  std::size_t p = hay.find(needle, start1 - 1);
  return p == std::string::npos ? 0 : p + 1;
}

std::string Replace(std::string_view s, std::string_view what, std::string_view with) {
  // An empty search text would match everywhere, so the text is returned unchanged.
  if (what.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t p = s.find(what, pos);
    if (p == std::string_view::npos) break;
    r.append(s.substr(pos, p - pos));
    r.append(with);
    // Matches are replaced left to right without overlap: Replace("aaa", "aa", "b") gives "ba".
    pos = p + what.size();
  }
  r.append(s.substr(pos));
  return r;
}

std::vector<std::string> Split(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> parts;
  // An empty text has no parts at all; an empty delimiter leaves the text whole.
  if (s.empty()) return parts;
  if (delimiter.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  std::size_t pos = 0;
  while (true) {
    std::size_t p = s.find(delimiter, pos);
    if (p == std::string_view::npos) break;
    parts.emplace_back(s.substr(pos, p - pos));
    pos = p + delimiter.size();
  }
  // Example: Split("a,,b,", ",") gives "a", "", "b" and a final empty part.
  parts.emplace_back(s.substr(pos));
  return parts;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Each single quote is doubled, so "it's" becomes "it''s" inside a quoted SQL literal.
std::string SqlQuoted(std::string_view s) { return Replace(s, "'", "''"); }

void AppendUtf8(std::string& out, char32_t cp) {
  // Example: U+00E9 is below 0x800, so it becomes two bytes, 0xC3 and 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace core
