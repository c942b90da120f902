#pragma once

#include <cstdint>

#include "support/jet/JetFormatSpec.h"

namespace jettest {

// Fills the database definition page (page 0): the format's name and version, and the part
// masked with the fixed RC4 key (0x18 on, 126 bytes in Jet 3, 128 after): the sort order,
// the code page, the database key (not 0 when every other page is encoded with it), an
// empty password, and the creation date 0.
void WriteHeaderPage(std::uint8_t* page, const JetFormatSpec& spec, std::uint16_t codePage, std::uint32_t databaseKey);

// The database key of a file's header page, unmasked (0 when the pages are not encoded).
std::uint32_t DatabaseKey(const std::uint8_t* page, const JetFormatSpec& spec);

}  // namespace jettest
