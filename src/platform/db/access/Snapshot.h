#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/ResultTable.h"
#include "platform/db/access/MdbFile.h"

struct sqlite3;

namespace platform::db {
class Parameter;
}

namespace platform::db::access {

class SnapshotFile;

// A failure of SQLite itself, with its result code (SQLITE_ERROR, SQLITE_INTERRUPT, ...) and
// its message.
class SnapshotError : public std::runtime_error {
 public:
  SnapshotError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// An embedded SQLite database holding copies of tables of one Access file, all as the file
// stood at one stamp: what the Access backend runs the program's statements on. Tables are
// copied when a statement first names them; the columns statements join, filter and sort on
// are indexed when first used. Kept in a SnapshotFile (its cache bounded, no journal) or, for a
// small Access file, in memory. Dates are kept as their serial number (days since 30 December
// 1899), texts with the Jet collation (letter case ignored). Owns its database and its file;
// one thread at a time, but Interrupt may come from another.
class Snapshot {
 public:
  // An empty snapshot of the file at stamp; folder "" keeps it in memory. Throws
  // std::runtime_error (the folder) or SnapshotError.
  Snapshot(const MdbFileStamp& stamp, const std::string& folder);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  const MdbFileStamp& Stamp() const { return stamp_; }
  // The file it is kept in; "" in memory.
  std::string Path() const;
  sqlite3* Db() const { return db_; }

  bool Has(const std::string& table) const;
  // The columns of a table copied in; null for one that is not.
  const std::vector<MdbColumn>* Columns(const std::string& table) const;

  // Copies the table (named as the file names it): its columns, then every row the file gives.
  // between is called every so many rows and may throw to stop the copy. Throws MdbError (the file's), SnapshotError,
  // or what between throws; a table whose copy failed is not in the snapshot.
  void Copy(MdbFile& file, const std::string& table, const std::function<void()>& between);

  // Indexes columns of a copied table, in that order, once; long texts and binary columns are
  // left out. True when an index was made.
  bool Index(const std::string& table, const std::vector<std::string>& columns);
  // Gathers the table's statistics again, so that the planner weighs the indexes made since.
  void Analyze(const std::string& table);

  // Runs a statement that only reads, its "?" bound to params in order. The rows go to sink
  // when given (the table comes back without rows), else into the table. progress, when given,
  // is asked now and then while SQLite works and returning true interrupts it. Throws
  // SnapshotError (SQLITE_INTERRUPT when interrupted).
  std::unique_ptr<ResultTable> Query(const std::string& sql, const std::vector<Parameter*>& params,
                                     const RowSink* sink, const std::function<bool()>& progress);

 private:
  struct Table;
  [[noreturn]] void Fail(int code, const std::string& what) const;
  void Exec(const std::string& sql);
  Table* Find(const std::string& table);
  const Table* Find(const std::string& table) const;

  MdbFileStamp stamp_;
  std::unique_ptr<SnapshotFile> file_;  // null in memory
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<Table>> tables_;
};

}  // namespace platform::db::access
