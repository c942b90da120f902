#include "platform/db/odbc/OdbcBackend.h"

#include <sqlext.h>

#include "platform/db/DbException.h"
#include "platform/db/Parameter.h"
#include "platform/db/odbc/OdbcCall.h"
#include "platform/db/odbc/OdbcStatement.h"
#include "platform/db/odbc/ProviderTranslator.h"
#include "platform/db/odbc/TableKeyOrder.h"
#include "platform/db/odbc/WideText.h"

namespace platform::db::odbc {

namespace {

// The text the driver runs for a command of that type.
std::string StatementText(CommandTypeEnum type, const std::string& text, const std::vector<Parameter*>& params) {
  switch (type) {
    case adCmdTable:
      return "SELECT * FROM " + text;
    case adCmdStoredProc: {
      // A first return-value parameter takes the "? =" place; the others are
      // the procedure's arguments in creation order.
      size_t first = 0;
      std::string call = "{";
      if (!params.empty() && params.front()->Direction() == adParamReturnValue) {
        call += "? = ";
        first = 1;
      }
      call += "call " + text + "(";
      for (size_t i = first; i < params.size(); ++i) call += i == first ? "?" : ",?";
      call += ")}";
      return call;
    }
    case adCmdText:
    default:
      return text;
  }
}

}  // namespace

void OdbcBackend::Open(const std::string& connectionString, int connectionTimeoutSeconds) {
  auto t = ProviderTranslator::Translate(connectionString, ProviderTranslator::InstalledDrivers());
  if (!t.ok) throw DbException(dberr::kProviderNotFound, t.error);

  if (!env_) {
    OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    OdbcCall::Check(SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                    SQL_HANDLE_ENV, env.Get(), "SQLSetEnvAttr");
    env_ = std::move(env);
  }
  OdbcHandle dbc(SQL_HANDLE_DBC, env_.Get());
  // 0 waits as long as the driver does, as a timeout of 0 means for the program.
  const SQLULEN login = connectionTimeoutSeconds > 0 ? static_cast<SQLULEN>(connectionTimeoutSeconds) : 0;
  OdbcCall::Check(SQLSetConnectAttr(dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0),
                  SQL_HANDLE_DBC, dbc.Get(), "SQLSetConnectAttr");
  auto wide = WideText::FromUtf8(t.odbc);
  SQLWCHAR out[1024];
  SQLSMALLINT outLen = 0;
  OdbcCall::Check(SQLDriverConnectW(dbc.Get(), nullptr, wide.data(), SQL_NTS, out,
                                    static_cast<SQLSMALLINT>(sizeof out / sizeof out[0]), &outLen,
                                    SQL_DRIVER_NOPROMPT),
                  SQL_HANDLE_DBC, dbc.Get(), "SQLDriverConnect");
  dbc_ = std::move(dbc);
  driver_ = t.driver;
  family_ = t.family;
}

void OdbcBackend::Close() noexcept {
  if (!dbc_) return;
  try {
    OdbcCall::Check(SQLDisconnect(dbc_.Get()), SQL_HANDLE_DBC, dbc_.Get(), "SQLDisconnect");
  } catch (const DbException&) {
    // A link that broke cannot disconnect cleanly; the handle is freed all the same.
  }
  dbc_.Reset();
}

bool OdbcBackend::Dead() const {
  if (!dbc_) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  try {
    OdbcCall::Check(SQLGetConnectAttr(dbc_.Get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr), SQL_HANDLE_DBC,
                    dbc_.Get(), "SQLGetConnectAttr");
  } catch (const DbException&) {
    return false;  // a driver that cannot tell leaves the decision to the error texts
  }
  return dead == SQL_CD_TRUE;
}

std::unique_ptr<ResultTable> OdbcBackend::Run(CommandTypeEnum type, const std::string& text,
                                              const std::vector<Parameter*>& params, int timeoutSeconds,
                                              long* recordsAffected, const RowSink* sink) {
  std::string statement = StatementText(type, text, params);
  if (type == adCmdTable) statement += TableKeyOrder::Of(dbc_.Get(), family_, timeoutSeconds, text);
  OdbcStatement run(dbc_.Get(), family_, timeoutSeconds);
  return run.Run(statement, params, recordsAffected, sink);
}

}  // namespace platform::db::odbc
