/*
 * Turns MdbFile and SQLite failures, and the backend's own stops and timeouts, into a DbException
 * holding one DbError: a Jet native number, a SQLSTATE and a message naming the file. OfFile picks
 * 08001 while the connection opens and 08S01 afterwards for faults of reach, and 3D000 for a file
 * of the wrong kind. OfSnapshot first looks in SQLite's message text for a missing table or
 * column, then falls back on the primary result code.
 */
#include "platform/db/access/AccessFailure.h"

#include <sqlite3.h>

#include <cstdio>
#include <string_view>

#include "platform/db/access/Snapshot.h"

namespace platform::db::access {

namespace {

// Jet's numbers for the same faults.
constexpr int kFileNotFound = 3024;     // Could not find file
constexpr int kInvalidPath = 3044;      // not a valid path
constexpr int kCannotOpen = 3051;       // cannot open the file
constexpr int kUnrecognized = 3343;     // Unrecognized database format
constexpr int kNotValidPassword = 3031;  // an encrypted (password-protected) database
constexpr int kCorrupt = 3049;          // the file may be corrupt
constexpr int kNoInputTable = 3078;     // cannot find the input table
constexpr int kUnknownField = 3070;     // does not recognize a field name
constexpr int kSyntax = 3075;           // syntax error in the query
constexpr int kCancelled = 3059;        // Operation canceled by user
constexpr int kTimeout = 3234;          // ODBC: remote query timeout expired
constexpr int kNoResources = 3035;      // System resource exceeded
constexpr int kNotSupported = 3251;     // Operation is not supported

// The path is wrapped as it stands; quotes inside it are not escaped.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

DbException Error(int number, const char* state, const std::string& text) {
  return DbException({DbError(number, state, text)});
}

// What SQLite names after "no such table: " and the like.
std::string After(const std::string& message, std::string_view prefix) {
  // "no such table: Orders" with the prefix "no such table: " gives "Orders"; without the prefix
  // the whole message comes back.
  const std::size_t at = message.find(prefix);
  return at == std::string::npos ? message : message.substr(at + prefix.size());
}

}  // namespace

DbException AccessFailure::OfFile(const MdbError& e, bool opening) {
  switch (e.Problem()) {
    case MdbProblem::Missing:
      return Error(kFileNotFound, opening ? "08001" : "08S01", e.what());
    case MdbProblem::Unreadable:
      return Error(kCannotOpen, opening ? "08001" : "08S01", e.what());
    case MdbProblem::Damaged:
      return Error(kCorrupt, opening ? "08001" : "08S01", e.what());
    case MdbProblem::WindowsPath:
      return Error(kInvalidPath, "3D000", e.what());
    case MdbProblem::NotJet:
    case MdbProblem::Version:
      return Error(kUnrecognized, "3D000", e.what());
    case MdbProblem::Encrypted:
      return Error(kNotValidPassword, "3D000", e.what());
    case MdbProblem::NoTable:
      return Error(kNoInputTable, "42S02", e.what());
  }
  // The switch has no default, so a problem outside the listed cases is reported as a file that
  // cannot be opened.
  return Error(kCannotOpen, opening ? "08001" : "08S01", e.what());
}

DbException AccessFailure::StillDamaged(const std::string& what, int reads, double seconds) {
  char span[32];
  // One decimal: 2.54 seconds becomes "2.5", giving "... Still so after 4 reads in 2.5 s: taken as
  // out of reach."
  std::snprintf(span, sizeof span, "%.1f", seconds);
  return Error(kCorrupt, "08S01",
               what + " Still so after " + std::to_string(reads) + " reads in " + span +
                   " s: taken as out of reach.");
}

DbException AccessFailure::OfSnapshot(const SnapshotError& e, const std::string& path) {
  const std::string message = e.what();
  // Masking keeps SQLite's primary code from an extended one, so SQLITE_IOERR_READ counts as
  // SQLITE_IOERR.
  const int primary = e.Code() & 0xff;
  // The text is checked before the code, so a missing table or column is named whatever code came
  // with it.
  if (message.find("no such table: ") != std::string::npos)
    return Error(kNoInputTable, "42S02",
                 "The Access file " + Quoted(path) + " has no table " + After(message, "no such table: ") + ".");
  if (message.find("no such column: ") != std::string::npos)
    return Error(kUnknownField, "42S22",
                 "The Access file " + Quoted(path) + " has no column " + After(message, "no such column: ") +
                     " in the tables the statement reads.");
  switch (primary) {
    // Memory runs out under 53200; the disk faults below share 53100.
    case SQLITE_NOMEM:
      return Error(kNoResources, "53200",
                   "The snapshot of the Access file " + Quoted(path) + " has run out of memory: " + message + ".");
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return Error(kNoResources, "53100",
                   "The snapshot of the Access file " + Quoted(path) + " cannot be written: " + message + ".");
    // A write the snapshot refuses is reported as not offered, with the same number and state as
    // NotOffered.
    case SQLITE_READONLY:
      return Error(kNotSupported, "HYC00", "The statement cannot be run on the Access file " + Quoted(path) +
                                               ": " + message + ".");
    // Any other code is blamed on the statement as a syntax error.
    default:
      return Error(kSyntax, "42000",
                   "The statement cannot be run on the Access file " + Quoted(path) + ": " + message + ".");
  }
}

// The reason goes out as given, without the file's name.
DbException AccessFailure::NoSnapshot(const std::string& why) { return Error(kNoResources, "53100", why); }

DbException AccessFailure::Unreadable(const std::string& path, const std::string& why) {
  // Uses the same number and state as a statement SQLite rejects, so both count as the statement's
  // fault.
  return Error(kSyntax, "42000",
               "The statement for the Access file " + Quoted(path) + " cannot be read: " + why + ".");
}

DbException AccessFailure::Cancelled(const std::string& path) {
  return Error(kCancelled, "57014", "The statement on the Access file " + Quoted(path) + " was cancelled.");
}

DbException AccessFailure::TimedOut(const std::string& path, int seconds) {
  // seconds is the limit that passed, as the caller's Deadline held it.
  return Error(kTimeout, "HYT00", "The statement on the Access file " + Quoted(path) + " ran longer than its " +
                                      std::to_string(seconds) + " seconds and was ended.");
}

DbException AccessFailure::NotOffered(const std::string& what) {
  // "stored procedures" gives "An Access file offers no stored procedures."
  return Error(kNotSupported, "HYC00", "An Access file offers no " + what + ".");
}

}  // namespace platform::db::access
