#pragma once

#include <memory>

#include "platform/db/ResultTable.h"

namespace platform::db {

// What runs its own statement and hands back the rows: a Command, on which a Recordset can be
// opened (Recordset::Open(command)). The Recordset so needs no more of the Command than this.
class RowSource {
 public:
  // Runs the statement and returns the rows of its first result (null when it has none).
  // Throws DbException.
  virtual std::unique_ptr<ResultTable> Rows() = 0;

 protected:
  RowSource() = default;
  ~RowSource() = default;
  RowSource(RowSource&&) noexcept = default;
  RowSource& operator=(RowSource&&) noexcept = default;
};

}  // namespace platform::db
