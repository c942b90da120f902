#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Value.h"

namespace platform::db::access {

// Why an Access file could not be read. The backend words its log line and decides by it
// whether the failure is the link's (the file gone or unreadable, a page caught mid-write)
// or the database's structure (a table or column missing).
enum class MdbProblem {
  Missing,      // no file at the path
  WindowsPath,  // a path in Windows form (\\server\share\x.mdb, e:\derared\x.mdb)
  Unreadable,   // the file is there but cannot be opened or read (permission, I/O error)
  NotJet,       // the file is no Jet or ACE database
  Version,      // a Jet or ACE version this reader does not read
  Encrypted,    // the database is encrypted
  NoTable,      // the file has no table of that name
  Damaged,      // a page, row or long value that does not hold together (a file caught mid-write)
};

// What went wrong, with a message that names the file and the reason in words for the log.
class MdbError : public std::runtime_error {
 public:
  MdbError(MdbProblem problem, const std::string& message) : std::runtime_error(message), problem_(problem) {}
  MdbProblem Problem() const { return problem_; }

 private:
  MdbProblem problem_;
};

// The column types of a Jet table, by what they hold.
enum class MdbColumnKind { Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Memo, Binary, Ole, Guid, Numeric, Other };

struct MdbColumn {
  std::string name;
  MdbColumnKind kind = MdbColumnKind::Other;
  int size = 0;  // the declared size of a Text column, in characters
  bool autoNumber = false;  // a Long the database numbers itself: never Null in a sound row
};

// What the file system says of a file's content; it changes when the file is written.
struct MdbFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const MdbFileStamp&) const = default;
};

// One open Jet 3, Jet 4 or ACE file, read with libmdb. Every page a table read meets is
// checked before its rows are believed: a page of the wrong type or owner, a row that does
// not fit its page, a long value whose chain breaks or a page the file is too short for is
// reported as Damaged, never skipped. Deleted rows are never read; a row that was moved is
// read once, where it lives now. Not for use from two threads at once.
class MdbFile {
 public:
  // Reads the catalog of tables. Throws MdbError (Missing, WindowsPath, Unreadable, NotJet,
  // Version, Encrypted; Damaged when the catalog does not hold together).
  explicit MdbFile(const std::string& path);
  ~MdbFile();
  MdbFile(const MdbFile&) = delete;
  MdbFile& operator=(const MdbFile&) = delete;

  const std::string& Path() const;
  // "Jet 3", "Jet 4", "ACE 12" ...
  std::string FormatName() const;
  // The file as it was when opened.
  const MdbFileStamp& Stamp() const;
  // The file as it is now; throws MdbError (Missing, or WindowsPath for a missing file named
  // in Windows form; Unreadable).
  static MdbFileStamp StampOf(const std::string& path);

  // The user tables' names.
  std::vector<std::string> TableNames() const;
  // The table's columns in their order. The name compares ignoring case. Throws MdbError
  // (NoTable; Damaged when the table's definition does not hold together).
  std::vector<MdbColumn> Columns(const std::string& table) const;

  // Hands every live row of the table to sink, in the order the table's pages hold them.
  // A row's values come in column order: Null for NULL; Byte and Integer as 16-bit whole
  // numbers, Long as 32-bit, Boolean as Boolean, Single, Double, Currency and Numeric as
  // Double, Date/Time as core::Date, Text and Memo as whole UTF-8 text, binary kinds as
  // their bytes in a String. The sink may move the values out. Throws MdbError (NoTable,
  // Damaged naming the table, the page and what was wrong, Unreadable; a Null in an
  // auto-number column is Damaged too: no sound row has one); what the sink
  // throws goes on to the caller.
  void ReadTable(const std::string& table, const std::function<void(std::vector<core::Value>& row)>& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::db::access
