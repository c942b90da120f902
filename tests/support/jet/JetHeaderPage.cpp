/*
 * Writes and reads page 0. WriteHeaderPage sets the plain fields and then masks the range from
 * kMasked in one RC4 pass with the fixed header key, so every field inside that range has to be in
 * place before the mask is applied. DatabaseKey unmasks a copy of the same range and leaves the
 * page untouched.
 */
#include "support/jet/JetHeaderPage.h"

#include <cstring>
#include <vector>

#include "support/jet/JetBytes.h"
#include "support/jet/JetRc4.h"

namespace jettest {

namespace {

constexpr std::uint32_t kMasked = 0x18;
constexpr std::uint32_t kSortOrder3 = 0x3a;
constexpr std::uint32_t kCodePage = 0x3c;
constexpr std::uint32_t kDatabaseKey = 0x3e;
constexpr std::uint32_t kSortOrder4 = 0x6e;
constexpr std::uint16_t kSortGeneral = 0x0409;

}  // namespace

void WriteHeaderPage(std::uint8_t* page, const JetFormatSpec& spec, std::uint16_t codePage, std::uint32_t databaseKey) {
  page[0] = 0x00;
  page[1] = 0x01;
  const char* name = spec.format == JetFormat::Ace12 ? "Standard ACE DB" : "Standard Jet DB";
  std::memcpy(page + 4, name, std::strlen(name) + 1);
  PutU32(page + 0x14, spec.version);
  PutU16(page + (spec.Jet3() ? kSortOrder3 : kSortOrder4), kSortGeneral);
  PutU16(page + kCodePage, codePage);
  PutU32(page + kDatabaseKey, databaseKey);
  JetRc4 mask(kJetHeaderKey);
  mask.Apply(page + kMasked, spec.headerKeyLength);
}

std::uint32_t DatabaseKey(const std::uint8_t* page, const JetFormatSpec& spec) {
  std::vector<std::uint8_t> masked(page + kMasked, page + kMasked + spec.headerKeyLength);
  JetRc4 mask(kJetHeaderKey);
  mask.Apply(masked.data(), masked.size());
  // The copy starts at kMasked, so the key sits at 0x3e - 0x18 = 0x26 within it.
  return GetU32(masked.data() + (kDatabaseKey - kMasked));
}

}  // namespace jettest
