/*
 * Builds a usage-map row for a sorted page list. It uses the inline bitmap when every page fits
 * from the first one, else the reference form, adding one map page per stretch of the file.
 */
#include "support/jet/JetUsageMap.h"

#include <stdexcept>

#include "support/jet/JetBytes.h"

namespace jettest {

std::string UsageMapRow(JetPageFile& file, const JetFormatSpec& spec, const std::vector<std::uint32_t>& pages) {
  const std::uint32_t start = pages.empty() ? 0 : pages.front();
  const std::uint32_t inlineReach = spec.usageMapBytes * 8;
  // Pages 100 and 103 start the map at 100 and set bits 0 and 3 of byte 5, making 0x09.
  if (pages.empty() || pages.back() - start < inlineReach) {
    std::string row;
    AppendU8(row, 0x00);
    AppendU32(row, start);
    row.append(spec.usageMapBytes, '\0');
    for (std::uint32_t page : pages) row[5 + (page - start) / 8] |= static_cast<char>(1 << ((page - start) % 8));
    return row;
  }
  // The first four bytes of each map page are left for its header, so one map page covers
  // (pageSize - 4) * 8 pages.
  const std::uint32_t reach = (spec.pageSize - 4) * 8;
  const std::uint32_t slots = spec.usageMapBytes / 4 + 1;
  std::string row(1 + 4 * slots, '\0');
  row[0] = 0x01;
  for (std::uint32_t page : pages) {
    const std::uint32_t slot = page / reach;
    if (slot >= slots) throw std::runtime_error("a file too large for a usage map");
    std::uint32_t mapPage = GetU32(Bytes(row) + 1 + 4 * slot);
    if (mapPage == 0) {
      // A map page is made only when its stretch first gets a page; its number goes into the row's
      // slot.
      mapPage = file.Add(0x05);
      file.Page(mapPage)[1] = 0x01;
      PutU32(Bytes(row) + 1 + 4 * slot, mapPage);
    }
    const std::uint32_t bit = page % reach;
    file.Page(mapPage)[4 + bit / 8] |= static_cast<std::uint8_t>(1 << (bit % 8));
  }
  return row;
}

}  // namespace jettest
