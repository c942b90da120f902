#pragma once

#include <string>

#include "platform/db/DbException.h"
#include "platform/db/access/MdbFile.h"

namespace platform::db::access {

class SnapshotError;

// The DbException of each way a statement on an Access file fails: a SQLSTATE that FailureClass
// classifies by whose fault it is, and a description in the program's own words that names the
// file and the reason (the one line the log gets). The native numbers are Jet's own for the
// same faults, so that an administrator can look them up.
//
//   file missing or unreadable          08001 opening, 08S01 later    the link's: recovery cycle
//   damage that stays through the reads 08S01                         the link's: recovery cycle
//   Windows path, not Jet or ACE, a     3D000                         a wrong file configured: the
//     version or encryption not read                                  database's structure, held
//   no such table / column              42S02 / 42S22                 the structure: held
//   a statement the snapshot cannot run 42000                         the statement's
//   cancelled by a stop; timed out      57014; HYT00                  transient
//   the snapshot's own disk or memory   53100 / 53200                 transient (resources)
//   a stored procedure, an output       HYC00                         not offered
class AccessFailure {
 public:
  // A failure of the file as MdbFile reports it; opening: while the connection opens.
  static DbException OfFile(const MdbError& e, bool opening);
  // Damage (or a change under the reader) that stayed through every read.
  static DbException StillDamaged(const std::string& what, int reads, double seconds);
  // A failure of SQLite on the snapshot of the file at path.
  static DbException OfSnapshot(const SnapshotError& e, const std::string& path);
  // The snapshot could not be made (its folder).
  static DbException NoSnapshot(const std::string& why);
  // A statement whose Access SQL cannot be read (an unclosed literal, a date that is no date).
  static DbException Unreadable(const std::string& path, const std::string& why);
  static DbException Cancelled(const std::string& path);
  static DbException TimedOut(const std::string& path, int seconds);
  static DbException NotOffered(const std::string& what);
};

}  // namespace platform::db::access
