#pragma once

#include <sql.h>

#include <string>

#include "platform/db/DbTypes.h"

namespace platform::db::odbc {

// The order a table opened by name is read in: its primary key's, as a clustered table reads on
// SQL Server, not whatever order the server keeps its rows in (which on PostgreSQL changes when
// a row is updated).
class TableKeyOrder {
 public:
  // " ORDER BY" the table's primary-key columns, quoted as the driver quotes identifiers, or ""
  // when it has no key or the driver cannot tell. The catalog is asked for the name as written
  // and as the server may have folded an unquoted name (lower or upper case). table may carry a
  // schema ("schema.table").
  // dbc: the open connection of a driver of that family.
  static std::string Of(SQLHDBC dbc, DriverFamily family, int timeoutSeconds, const std::string& table);
};

}  // namespace platform::db::odbc
