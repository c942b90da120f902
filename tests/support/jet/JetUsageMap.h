#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetPageFile.h"

namespace jettest {

// The row of a usage map that lists pages (sorted, no repeats): inline (type 0: the first
// page it covers and a bitmap of 512 pages in Jet 4, 1024 in Jet 3) when they all fall in
// that range from the first of them, else by reference (type 1: for each stretch of the
// file one map page of type 0x05 whose bitmap covers it), adding those map pages to file.
// No pages give an empty inline map.
std::string UsageMapRow(JetPageFile& file, const JetFormatSpec& spec, const std::vector<std::uint32_t>& pages);

}  // namespace jettest
