#include "platform/db/access/JetTextCollation.h"

#include <locale.h>
#include <sqlite3.h>
#include <wctype.h>

#include <stdexcept>
#include <string>

namespace platform::db::access {

namespace {

// The C locale's Unicode character classes: the same case mapping whatever the process's
// locale is.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// The next character of UTF-8 text at i (moving i past it); a byte that is no part of a valid
// sequence stands for itself, above every character, so that such texts still compare.
char32_t Next(const unsigned char* s, int length, int& i) {
  const unsigned char c = s[i];
  const int extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
  if (extra == 0) {
    ++i;
    return c;
  }
  char32_t cp = extra > 0 ? c & (0x3F >> extra) : 0;
  bool valid = extra > 0 && i + extra < length;
  for (int k = 1; valid && k <= extra; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) valid = false;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if (!valid) {
    ++i;
    return 0x110000u + c;
  }
  i += extra + 1;
  return cp;
}

char32_t Folded(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c > 0x10FFFF) return c;
  const locale_t locale = UnicodeLocale();
  return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

int Collate(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return JetTextCollation::Compare(static_cast<const char*>(a), lengthA, static_cast<const char*>(b), lengthB);
}

}  // namespace

int JetTextCollation::Compare(const char* a, int lengthA, const char* b, int lengthB) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  int i = 0, j = 0;
  while (i < lengthA && j < lengthB) {
    const char32_t p = Folded(Next(x, lengthA, i));
    const char32_t q = Folded(Next(y, lengthB, j));
    if (p != q) return p < q ? -1 : 1;
  }
  if (i < lengthA) return 1;
  if (j < lengthB) return -1;
  return 0;
}

void JetTextCollation::Register(sqlite3* db) {
  if (sqlite3_create_collation_v2(db, kName, SQLITE_UTF8, nullptr, &Collate, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("the text collation cannot be set up: ") + sqlite3_errmsg(db));
}

}  // namespace platform::db::access
