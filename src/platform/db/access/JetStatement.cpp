#include "platform/db/access/JetStatement.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <cstring>
#include <stdexcept>
#include <strings.h>

#include "core/Date.h"
#include "core/Text.h"

namespace platform::db::access {

namespace {

bool WordStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool WordPart(char c) { return WordStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// text[at] is the opening quote; returns what stands between it and its closing quote (a
// doubled quote standing for one) and moves at past the closing quote.
std::string Quoted(std::string_view text, std::size_t& at, char quote, const char* what) {
  std::string inner;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      inner += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == quote) {
      inner += quote;
      ++i;
      continue;
    }
    at = i + 1;
    return inner;
  }
  throw std::invalid_argument(std::string(what) + " has no closing " + quote + ": " + std::string(text.substr(at)));
}

// The serial number of a date literal's text, exactly, as the snapshot keeps dates.
std::string SerialText(const std::string& literal) {
  const std::optional<core::Date> d = core::ParseDate(literal);
  if (!d) throw std::invalid_argument("the date literal #" + literal + "# is no date (month/day/year)");
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d->Serial());
  return text;
}

bool SameWord(std::string_view text, std::size_t at, const char* word) {
  const std::size_t n = std::strlen(word);
  if (at + n > text.size() || ::strncasecmp(text.data() + at, word, n) != 0) return false;
  return at + n == text.size() || !WordPart(text[at + n]);
}

}  // namespace

std::string JetStatement::QuotedName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

JetStatement::Use JetStatement::UseOf(std::string_view text, std::size_t start, std::size_t end, bool inOrder) {
  if (inOrder) return Use::Order;
  // After the name (past the parentheses that close around it): the operator it is compared by.
  std::size_t after = end;
  while (after < text.size() && (Blank(text[after]) || text[after] == ')')) ++after;
  if (after < text.size()) {
    const std::string_view rest = text.substr(after);
    if (rest.rfind("<>", 0) == 0) return Use::Other;
    if (rest.rfind("<=", 0) == 0 || rest.rfind(">=", 0) == 0 || rest[0] == '<' || rest[0] == '>') return Use::Range;
    if (rest[0] == '=') return Use::Equal;
    if (SameWord(text, after, "IN")) return Use::Equal;
    if (SameWord(text, after, "BETWEEN")) return Use::Range;
  }
  // Before it (past the parentheses that open around it): the other side of a comparison.
  std::size_t before = start;
  while (before > 0 && (Blank(text[before - 1]) || text[before - 1] == '(')) --before;
  if (before == 0) return Use::Other;
  const char c = text[before - 1];
  const char b = before >= 2 ? text[before - 2] : ' ';
  if (c == '=') return b == '<' || b == '>' ? Use::Range : Use::Equal;
  if (c == '<' || c == '>') return c == '>' && b == '<' ? Use::Other : Use::Range;
  return Use::Other;
}

JetStatement::JetStatement(std::string_view text) {
  bool afterSelectList = false;
  bool inOrder = false;  // after ORDER BY
  // The parts of the name being read ("Tbl", "Col" of Tbl.Col), whether a "." asks for more,
  // and where in the text the name begins and ends.
  std::vector<std::string> parts;
  bool wantPart = false;
  std::size_t nameStart = 0, nameEnd = 0;
  auto endName = [&](bool isFunction) {
    if (parts.empty()) return;
    Name n;
    n.name = parts.back();
    if (parts.size() >= 2) n.table = parts[parts.size() - 2];
    n.afterSelectList = afterSelectList;
    n.isFunction = isFunction;
    if (afterSelectList && !isFunction) n.use = UseOf(text, nameStart, nameEnd, inOrder);
    names_.push_back(std::move(n));
    parts.clear();
    wantPart = false;
  };
  auto addPart = [&](std::string part, std::size_t start, std::size_t end) {
    if (!wantPart) {
      endName(false);
      nameStart = start;
    }
    parts.push_back(std::move(part));
    nameEnd = end;
    wantPart = false;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      endName(false);
      const std::size_t start = i;
      Quoted(text, i, '\'', "A text literal");
      sql_.append(text.substr(start, i - start));
    } else if (c == '"') {
      endName(false);
      sql_ += "'" + core::SqlQuoted(Quoted(text, i, '"', "A text literal")) + "'";
    } else if (c == '#') {
      endName(false);
      const std::size_t close = text.find('#', i + 1);
      if (close == std::string_view::npos)
        throw std::invalid_argument("A date literal has no closing #: " + std::string(text.substr(i)));
      sql_ += SerialText(std::string(text.substr(i + 1, close - i - 1)));
      i = close + 1;
    } else if (c == '[') {
      const std::size_t close = text.find(']', i + 1);
      if (close == std::string_view::npos)
        throw std::invalid_argument("A name in brackets has no closing ]: " + std::string(text.substr(i)));
      std::string name(text.substr(i + 1, close - i - 1));
      sql_ += QuotedName(name);
      addPart(std::move(name), i, close + 1);
      i = close + 1;
    } else if (WordStart(c)) {
      std::size_t end = i;
      while (end < text.size() && WordPart(text[end])) ++end;
      std::string word(text.substr(i, end - i));
      sql_ += word;
      const std::size_t start = i;
      i = end;
      if (!wantPart && ::strcasecmp(word.c_str(), "FROM") == 0) {
        endName(false);
        afterSelectList = true;
        continue;
      }
      if (!wantPart && ::strcasecmp(word.c_str(), "BY") == 0 && parts.size() == 1 &&
          ::strcasecmp(parts[0].c_str(), "ORDER") == 0) {
        parts.clear();  // ORDER BY is no name
        inOrder = true;
        continue;
      }
      addPart(std::move(word), start, end);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A number, its "." and exponent included, is no part of a name.
      endName(false);
      std::size_t end = i;
      while (end < text.size() && (WordPart(text[end]) || text[end] == '.')) ++end;
      sql_.append(text.substr(i, end - i));
      i = end;
    } else if (c == '.' && !parts.empty()) {
      sql_ += c;
      wantPart = true;
      ++i;
    } else if (Blank(c)) {
      sql_ += c;
      ++i;
    } else {
      endName(c == '(');
      sql_ += c;
      ++i;
    }
  }
  endName(false);
}

}  // namespace platform::db::access
