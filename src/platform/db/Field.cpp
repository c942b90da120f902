#include "platform/db/Field.h"

#include "platform/db/DbException.h"
#include "platform/db/ResultTable.h"

namespace platform::db {

const ResultTable& Field::Table() const {
  if (!*table_) throw DbException(dberr::kObjectClosed, "Operation is not allowed when the object is closed.");
  return **table_;
}

const std::string& Field::Name() const { return Table().columns[static_cast<size_t>(index_)].name; }

DataTypeEnum Field::Type() const { return Table().columns[static_cast<size_t>(index_)].type; }

core::Value Field::Value() const {
  const ResultTable& table = Table();
  const long row = *row_;
  if (row < 0 || static_cast<size_t>(row) >= table.rows.size())
    throw DbException(dberr::kNoCurrentRecord,
                      "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                      "requires a current record.");
  return table.rows[static_cast<size_t>(row)][static_cast<size_t>(index_)];
}

bool Field::IsNull() const { return Value().IsNull(); }

std::vector<unsigned char> Field::Bytes() const {
  core::Value v = Value();
  if (v.IsNull()) return {};
  std::string s = v.ToString();
  return std::vector<unsigned char>(s.begin(), s.end());
}

}  // namespace platform::db
