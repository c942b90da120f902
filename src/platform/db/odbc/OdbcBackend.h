#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Backend.h"
#include "platform/db/odbc/OdbcHandle.h"

namespace platform::db::odbc {

// The backend of the providers reached through unixODBC: the connection string is translated
// for the driver the provider names (ProviderTranslator) when it opens, and the backend owns the
// ODBC environment and connection handles until it closes. Statements run one at a time, each on
// a statement handle of its own (OdbcStatement).
class OdbcBackend final : public Backend {
 public:
  OdbcBackend() = default;
  ~OdbcBackend() override { Close(); }
  OdbcBackend(const OdbcBackend&) = delete;
  OdbcBackend& operator=(const OdbcBackend&) = delete;

  void Open(const std::string& connectionString, int connectionTimeoutSeconds) override;
  void Close() noexcept override;
  // Whether the driver says the open connection is dead.
  bool Dead() const override;
  // A stored procedure runs as "{call name(?,...)}" ("{? = call ...}" after a first
  // adParamReturnValue parameter); a table is read in its primary key's order where the
  // driver's catalog names one (TableKeyOrder).
  std::unique_ptr<ResultTable> Run(CommandTypeEnum type, const std::string& text,
                                   const std::vector<Parameter*>& params, int timeoutSeconds,
                                   long* recordsAffected, const RowSink* sink) override;
  const std::string& DriverName() const override { return driver_; }
  DriverFamily Family() const override { return family_; }

  bool IsOpen() const { return static_cast<bool>(dbc_); }
  SQLHDBC Dbc() const { return dbc_.Get(); }

 private:
  OdbcHandle env_;
  OdbcHandle dbc_;
  std::string driver_;
  DriverFamily family_ = DriverFamily::Unknown;
};

}  // namespace platform::db::odbc
