#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/db/access/MdbPageFile.h"

namespace platform::db::access {

// Reads a Memo or OLE value whole. Its 12-byte header in the row gives the length and where the
// bytes are: right after the header, in one row of a long-value page, or in a chain of such
// rows, each beginning with a pointer to the next. Every page met must be a long-value page,
// every row must lie inside it and the chain must deliver the whole length; otherwise the value
// is damaged, never cut short. Keeps a page buffer between values; reads through file, which
// must outlive it.
class MdbLongValueReader {
 public:
  explicit MdbLongValueReader(const MdbPageFile& file) : file_(file) {}

  // field: the value as the row holds it (header and inline bytes). out gets the stored bytes.
  // Throws MdbDamage: at rowPage when the header does not hold together, at the long-value page
  // at fault otherwise; what names the value by `what` ("Memo Notes of row 3 on page 7").
  void Read(const std::uint8_t* field, std::uint32_t size, std::uint32_t rowPage, const std::string& what,
            std::string& out);

 private:
  // The row's bytes in page_, after checking the page and the row.
  std::pair<std::uint32_t, std::uint32_t> LongValueRow(std::uint32_t pointer, const std::string& what);

  const MdbPageFile& file_;
  std::vector<std::uint8_t> page_;
  std::unordered_set<std::uint32_t> visited_;
};

}  // namespace platform::db::access
