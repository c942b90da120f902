#include "platform/db/odbc/TableKeyOrder.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "core/Text.h"
#include "platform/db/DbException.h"
#include "platform/db/odbc/OdbcStatement.h"
#include "platform/db/odbc/WideText.h"

namespace platform::db::odbc {

namespace {

// The driver's quote for identifiers ("" when it has none).
std::string IdentifierQuote(SQLHDBC dbc) {
  SQLWCHAR quote[8] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
  if (!SQL_SUCCEEDED(rc)) return "";
  const std::string q = WideText::ToUtf8(quote);
  return q == " " ? "" : q;
}

// A column name as an identifier of the driver's dialect: in its quotes, a quote inside doubled.
std::string QuotedName(const std::string& name, const std::string& quote) {
  if (quote.empty()) return name;
  std::string out = quote;
  for (std::size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name.compare(i, quote.size(), quote) == 0) out += quote;
  }
  return out + quote;
}

}  // namespace

std::string TableKeyOrder::Of(SQLHDBC dbc, DriverFamily family, int timeout, const std::string& table) {
  const std::size_t dot = table.rfind('.');
  const std::string schema = dot == std::string::npos ? "" : table.substr(0, dot);
  const std::string name = dot == std::string::npos ? table : table.substr(dot + 1);
  std::vector<std::string> tried;
  std::vector<std::string> columns;
  try {
    for (const std::string& candidate : {name, core::LCase(name), core::UCase(name)}) {
      if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) continue;
      tried.push_back(candidate);
      columns = OdbcStatement(dbc, family, timeout).PrimaryKeyColumns(schema, candidate);
      if (!columns.empty()) break;
    }
  } catch (const DbException&) {
    return "";  // a driver without the catalog call reads the table as it always did
  }
  if (columns.empty()) return "";
  const std::string quote = IdentifierQuote(dbc);
  std::string order = " ORDER BY ";
  for (std::size_t i = 0; i < columns.size(); ++i) order += (i ? ", " : "") + QuotedName(columns[i], quote);
  return order;
}

}  // namespace platform::db::odbc
