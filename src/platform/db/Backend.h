#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DbTypes.h"
#include "platform/db/ResultTable.h"

namespace platform::db {

class Parameter;

// One way of reaching a database: what runs the statements of a Connection and its commands.
// The ODBC backend (odbc/) serves the providers of installed ODBC drivers; the Access backend
// (access/) reads Jet and ACE files itself. A connection's Link chooses one by the provider
// when it opens, owns it until it closes, and keeps as its error list whatever a call throws.
// Calls come from one thread at a time.
class Backend {
 public:
  virtual ~Backend() = default;

  // Connects with the connection string in its OLE DB form. Throws DbException.
  virtual void Open(const std::string& connectionString, int connectionTimeoutSeconds) = 0;
  // Lets the database go. Never throws.
  virtual void Close() noexcept = 0;
  // Whether the open link is known to be gone (the driver says so, the file is no longer there).
  virtual bool Dead() const = 0;

  // Runs one statement: text is SQL (adCmdText), a table's name (adCmdTable: all its rows) or a
  // procedure's name (adCmdStoredProc); params are bound by position in their order, outputs read
  // back; timeoutSeconds 0 = no limit. Returns the rows of the first result (null when there is
  // none); with a sink the rows go to it one by one and the table comes back without rows.
  // recordsAffected, when given, gets the row count (-1 when there is none). Throws DbException.
  virtual std::unique_ptr<ResultTable> Run(CommandTypeEnum type, const std::string& text,
                                           const std::vector<Parameter*>& params, int timeoutSeconds,
                                           long* recordsAffected, const RowSink* sink) = 0;

  // What the last Open reached: the driver's name (or the backend's own) and its family.
  virtual const std::string& DriverName() const = 0;
  virtual DriverFamily Family() const = 0;
};

}  // namespace platform::db
