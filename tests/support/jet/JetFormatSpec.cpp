/*
 * Gives the layout figures of one format; the struct's defaults describe Jet 4, so Jet 3 overrides
 * every figure that differs and ACE 12 changes only its header version.
 */
#include "support/jet/JetFormatSpec.h"

namespace jettest {

JetFormatSpec JetFormatSpec::Of(JetFormat format) {
  JetFormatSpec spec;
  spec.format = format;
  if (format == JetFormat::Jet3) {
    spec.pageSize = 2048;
    spec.rowCountOffset = 8;
    spec.version = 0;
    spec.headerKeyLength = 126;
    spec.tdefColumnsStart = 43;
    spec.columnEntrySize = 18;
    spec.usageMapBytes = 128;
  } else if (format == JetFormat::Ace12) {
    spec.version = 2;
  }
  return spec;
}

}  // namespace jettest
