/*
 * Find scans columns in order with the comparison used for connection string keys, so the first of
 * duplicate names wins.
 */
#include "platform/db/ResultTable.h"

#include "platform/db/ConnectionStringParts.h"

namespace platform::db {

int ResultTable::Find(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (ConnectionStringParts::SameName(columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool ResultTable::IsBinary(int column) const {
  // The index must lie within columns; it is not checked here.
  const DataTypeEnum t = columns[static_cast<size_t>(column)].type;
  return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

}  // namespace platform::db
