/*
 * Formats a value's low byte for messages: 0x1AB prints as 0xAB.
 */
#include "platform/db/access/MdbLayout.h"

#include <cstdio>

namespace platform::db::access {

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xffu);
  return text;
}

}  // namespace platform::db::access
