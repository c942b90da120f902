#pragma once

#include <cstdint>
#include <vector>

#include "platform/db/access/MdbColumnLayout.h"
#include "platform/db/access/MdbLayout.h"

namespace platform::db::access {

// Where one column's value lies in a page.
struct MdbFieldSpan {
  std::uint32_t offset = 0;  // in the page
  std::uint32_t size = 0;
  bool present = false;  // false: Null, or a column added after the row was written
  bool bit = false;      // the column's bit in the null mask: a Boolean's value
};

// Splits a row into its columns' values from the row's own tables (column count, variable
// offsets with Jet 3's jump table, null mask), checking that every part lies inside the row.
// Keeps its scratch between rows.
class MdbRowSplitter {
 public:
  MdbRowSplitter(const MdbLayout& layout, const std::vector<MdbColumnLayout>& columns, bool hasVariableColumns);

  // The row of the page that runs from start to end (exclusive). fields gets one span a column.
  // Throws MdbDamage naming pageNumber and the row when the row does not hold together.
  void Split(const std::uint8_t* page, std::uint32_t pageNumber, int row, std::uint32_t start, std::uint32_t end,
             std::vector<MdbFieldSpan>& fields);

 private:
  // The variable-length offsets of the row (count + 1 of them, the last the end of the data);
  // returns where the row's trailing tables begin.
  std::uint32_t ReadOffsets4(const std::uint8_t* row, std::uint32_t maskStart, std::uint32_t& count);
  std::uint32_t ReadOffsets3(const std::uint8_t* row, std::uint32_t size, std::uint32_t maskStart,
                             std::uint32_t& count);
  [[noreturn]] void Fail(const std::string& what) const;

  const MdbLayout& layout_;
  const std::vector<MdbColumnLayout>& columns_;
  bool hasVariableColumns_;
  std::vector<std::uint32_t> offsets_;
  std::uint32_t pageNumber_ = 0;
  int row_ = 0;
};

}  // namespace platform::db::access
