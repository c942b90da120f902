#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/DbException.h"
#include "platform/db/DbTypes.h"
#include "platform/db/ResultTable.h"

namespace platform::db {

class Backend;
class Parameter;

// The state behind one Connection: its settings, the backend that reaches the database while it
// is open (chosen at Open by the provider of the connection string), and the error list of the
// last failure. The Connection owns it; its commands hold it weakly, so they notice when it is
// gone.
class Link {
 public:
  Link();
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  std::string connectionString;
  int connectionTimeout = 15;
  int commandTimeout = 30;
  CursorLocationEnum cursorLocation = adUseClient;

  // Chooses the backend by the provider and connects. Throws DbException (dberr::kObjectOpen
  // when already open).
  void Open();
  void Close() noexcept;
  bool IsOpen() const { return static_cast<bool>(backend_); }

  // Whether the backend says the open link is gone.
  bool Dead() const;

  // The driver and family the last Open chose ("" and Unknown before the first).
  const std::string& DriverName() const { return driver_; }
  DriverFamily Family() const { return family_; }

  const std::vector<DbError>& Errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

  // Runs f; a DbException it throws becomes the error list before it goes on.
  template <class F>
  decltype(auto) Guard(F&& f) {
    try {
      return f();
    } catch (const DbException& e) {
      errors_ = e.Errors();
      throw;
    }
  }

  // Throws dberr::kConnectionUnusable (kept as the error list) when not open.
  void RequireOpen();

  // Runs one statement on the open backend (Backend::Run); an empty text throws
  // dberr::kInvalidArgument. Failures become the error list.
  std::unique_ptr<ResultTable> Run(CommandTypeEnum type, const std::string& text,
                                   const std::vector<Parameter*>& params, int timeoutSeconds,
                                   long* recordsAffected, const RowSink* sink);

 private:
  std::unique_ptr<Backend> backend_;
  std::string driver_;
  DriverFamily family_ = DriverFamily::Unknown;
  std::vector<DbError> errors_;
};

}  // namespace platform::db
