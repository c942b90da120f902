#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetPageFile.h"
#include "support/jet/JetRowPage.h"

namespace jettest {

// Stores the long values (Memo, OLE) of one column and gives the field its row holds: the
// 12-byte long-value header (length with the kind in its top byte, where the value is),
// followed by the value itself when it is kept in the row. A value of 64 bytes or less
// stays in the row; one that fits a long-value page takes one row there (pages shared by
// such values); a longer one is chained over pages of its own, one piece a page, each piece
// led by the place of the next (0 ends the chain). Pages are added to file as needed.
class JetLongValueWriter {
 public:
  JetLongValueWriter(JetPageFile& file, const JetFormatSpec& spec);

  std::string Field(const std::string& stored);

  // The long-value pages written, in order.
  const std::vector<std::uint32_t>& Pages() const { return pages_; }
  // The place (page << 8 | row) of the first piece of every chained value, in order.
  const std::vector<std::uint32_t>& Chains() const { return chains_; }

 private:
  // Puts one long-value row on the open page, or on a new one; returns its place.
  std::uint32_t Place(const std::string& row);
  JetRowPage& NewPage();

  JetPageFile& file_;
  JetFormatSpec spec_;
  std::optional<JetRowPage> open_;
  std::vector<std::uint32_t> pages_;
  std::vector<std::uint32_t> chains_;
};

}  // namespace jettest
