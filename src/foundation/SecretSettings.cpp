#include "foundation/SecretSettings.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/Text.h"

namespace CommonGlobals {

namespace {

// What a log line shows in place of a password: always the same, so that not even
// its length is told.
constexpr const char* kMask = "********";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && core::EqualsIgnoreCase(text.substr(at, word.size()), word);
}

// Whether the last letters of a password keyword ("...password" or "...pwd") start at at, with
// its "=" after blanks; valueAt receives where its value starts (just after the "=" or "%3D").
bool PasswordKeywordAt(std::string_view t, std::size_t at, std::size_t& valueAt) {
  std::size_t end = 0;
  if (StartsWithIgnoringCase(t, at, "password"))
    end = at + 8;
  else if (StartsWithIgnoringCase(t, at, "pwd"))
    end = at + 3;
  else
    return false;
  while (end < t.size() && IsBlank(t[end])) ++end;
  if (end < t.size() && t[end] == '=') {
    valueAt = end + 1;
    return true;
  }
  if (StartsWithIgnoringCase(t, end, "%3d")) {
    valueAt = end + 3;
    return true;
  }
  return false;
}

// Where the value enclosed from open (a brace or a quote) closes, before end: the index of its
// closing mark, or end when it has none. A doubled closing mark stands for itself; inside quotes
// a backslash takes the next character with it (libpq's way).
std::size_t CloseOf(std::string_view t, std::size_t open, std::size_t end) {
  const char close = t[open] == '{' ? '}' : t[open];
  for (std::size_t i = open + 1; i < end; ++i) {
    if (close != '}' && t[i] == '\\') {
      ++i;
      continue;
    }
    if (t[i] != close) continue;
    if (i + 1 < end && t[i + 1] == close) {
      ++i;
      continue;
    }
    return i;
  }
  return end;
}

bool OpensValue(char c) { return c == '{' || c == '"' || c == '\''; }

// Masks the span [begin, end) of t into out. Nested: the span is the inside of a braced or quoted
// value, whose pairs are separated by blanks as well as by ";".
void MaskSpan(std::string_view t, std::size_t begin, std::size_t end, bool nested, std::string& out) {
  std::size_t afterEquals = std::string_view::npos;  // where the last "=" was, blanks after it skipped
  for (std::size_t p = begin; p < end;) {
    std::size_t valueAt = 0;
    if (PasswordKeywordAt(t.substr(0, end), p, valueAt)) {
      out.append(t, p, valueAt - p);
      std::size_t s = valueAt;
      while (s < end && IsBlank(t[s])) ++s;
      std::size_t r = s;
      if (s < end && OpensValue(t[s])) {
        r = CloseOf(t, s, end);
        r = r < end ? r + 1 : end;
        // At the top, what follows the closing mark up to the ";" belongs to the value still.
        if (!nested) r = std::min(t.find(';', r), end);
      } else {
        while (r < end && t[r] != ';' && !(nested && IsBlank(t[r]))) {
          if (t[r] == '}') {
            if (!(r + 1 < end && t[r + 1] == '}')) {
              if (nested) break;
            } else {
              ++r;  // "}}" stands for a brace of the value
            }
          }
          ++r;
        }
      }
      if (core::Trim(std::string(t.substr(valueAt, r - valueAt))).empty())
        out.append(t, valueAt, r - valueAt);
      else
        out += kMask;
      p = r;
      afterEquals = std::string_view::npos;
      continue;
    }
    const char c = t[p];
    // A brace anywhere, or a quote that starts a value, opens a nested text of pairs.
    if (c == '{' || ((c == '"' || c == '\'') && afterEquals == p)) {
      const std::size_t close = CloseOf(t, p, end);
      out += c;
      MaskSpan(t, p + 1, close, true, out);
      if (close < end) out += t[close];
      p = close < end ? close + 1 : end;
      afterEquals = std::string_view::npos;
      continue;
    }
    out += c;
    ++p;
    if (c == '=') {
      afterEquals = p;
      while (afterEquals < end && IsBlank(t[afterEquals])) out += t[afterEquals++];
      p = afterEquals;
    }
  }
}

// Whether the text holds a password keyword at all, as most lines do not.
bool MayHoldPassword(std::string_view t) {
  for (std::size_t i = 0; i + 3 <= t.size(); ++i)
    if (StartsWithIgnoringCase(t, i, "pwd") || StartsWithIgnoringCase(t, i, "password")) return true;
  return false;
}

}  // namespace

bool IsSecretSetting(const std::string& key) {
  const std::string upper = core::UCase(core::Trim(key));
  const std::string last = upper.substr(upper.rfind('\\') + 1);  // the whole key without a backslash
  return last.ends_with("PASSWORD");
}

std::string MaskedPasswords(const std::string& connectionText) {
  if (!MayHoldPassword(connectionText)) return connectionText;
  std::string masked;
  masked.reserve(connectionText.size());
  MaskSpan(connectionText, 0, connectionText.size(), false, masked);
  return masked;
}

std::string ShownSettingValue(const std::string& key, const std::string& value) {
  if (IsSecretSetting(key)) return value.empty() ? value : kMask;
  return MaskedPasswords(value);
}

}  // namespace CommonGlobals
