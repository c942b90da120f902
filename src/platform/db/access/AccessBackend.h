#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Backend.h"

namespace platform::db::access {

class JetStatement;
class MdbFile;
class Snapshot;

// The backend of the Jet and ACE providers (Microsoft.Jet.OLEDB.4.0, Microsoft.ACE.OLEDB.12.0):
// "Data Source" names an Access file, which is read with MdbFile; statements in Access's SQL
// (JetStatement) run in a Snapshot of the tables they name.
//
// One snapshot serves every statement of the connection while the file stays as it was (its
// stamp), so that the statements of one run see the same rows; a file that changed is read
// again. A copy that meets damage (a page, row or long value caught mid-write, or a file that
// changed while it was read) is read again after a pause, a few times; damage that stays fails
// the statement as a lost link. A small file's snapshot is kept in memory, a larger one's in a
// SnapshotFile (SnapshotFile::InMemoryUpTo). Opening checks the file; every statement checks it
// is still there. The backend owns the open file and the snapshot; closing lets both go (the snapshot's
// file is removed). Statements only read: no stored procedures, no output parameters.
class AccessBackend final : public Backend {
 public:
  // The reads of a copy that meets damage, and the pauses between them.
  static constexpr int kReads = 4;
  static constexpr int kPauseMilliseconds[kReads - 1] = {250, 750, 1500};

  AccessBackend();
  ~AccessBackend() override;
  AccessBackend(const AccessBackend&) = delete;
  AccessBackend& operator=(const AccessBackend&) = delete;

  // Whether the provider is one this backend serves (letter case ignored).
  static bool Serves(std::string_view provider);

  void Open(const std::string& connectionString, int connectionTimeoutSeconds) override;
  void Close() noexcept override;
  // True when the file is no longer there or cannot be read.
  bool Dead() const override;
  std::unique_ptr<ResultTable> Run(CommandTypeEnum type, const std::string& text,
                                   const std::vector<Parameter*>& params, int timeoutSeconds,
                                   long* recordsAffected, const RowSink* sink) override;
  const std::string& DriverName() const override { return driverName_; }
  DriverFamily Family() const override { return DriverFamily::Access; }

 private:
  struct Interruption;
  struct Deadline;

  // The tables of the file the statement names, spelled as the file names them.
  std::vector<std::string> TablesNamed(const JetStatement& statement) const;
  // Makes the file current (read again when its stamp changed) and the snapshot hold the
  // tables; reads again after a pause while it meets damage.
  std::vector<std::string> PrepareSnapshot(const JetStatement& statement, const Deadline& copyDeadline);
  // One read of what PrepareSnapshot needs; throws MdbError, or FileChanged.
  std::vector<std::string> ReadOnce(const JetStatement& statement, const Deadline& copyDeadline);
  // After read number read (of kReads) met damage: the pause before the next read, cut short
  // by a stop (Cancelled), or, after the last, the failure naming the damage and the time the
  // reads since start took.
  void PauseBeforeReadingAgain(int read, const std::string& damage, std::chrono::steady_clock::time_point start);
  void Refresh();
  void IndexFilterColumns(const JetStatement& statement, const std::vector<std::string>& tables);
  void Drop() noexcept;

  std::string path_;
  std::string driverName_ = "Access";
  std::unique_ptr<MdbFile> file_;
  std::unique_ptr<Snapshot> snapshot_;
  std::unique_ptr<Interruption> interruption_;
};

}  // namespace platform::db::access
