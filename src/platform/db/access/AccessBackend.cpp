#include "platform/db/access/AccessBackend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/Text.h"
#include "platform/db/ConnectionStringParts.h"
#include "platform/db/InFlightCalls.h"
#include "platform/db/Parameter.h"
#include "platform/db/access/AccessFailure.h"
#include "platform/db/access/JetStatement.h"
#include "platform/db/access/MdbFile.h"
#include "platform/db/access/Snapshot.h"
#include "platform/db/access/SnapshotFile.h"

namespace platform::db::access {

namespace {

using Clock = std::chrono::steady_clock;

// The file changed between the start and the end of a copy: what was copied may mix two states.
struct FileChanged {};

// A problem a reader meets when it catches the file half-written: it passes once the writer is
// done. A header half-written may read as no Access file at all.
bool Passing(MdbProblem problem) {
  return problem == MdbProblem::Damaged || problem == MdbProblem::NotJet || problem == MdbProblem::Version ||
         problem == MdbProblem::Encrypted;
}

}  // namespace

// What a stop reaches from the stop watcher's thread: the flag a running statement looks at
// between rows, the database it interrupts, and the pause between two reads it cuts short.
struct AccessBackend::Interruption {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> cancelled{false};
  sqlite3* db = nullptr;

  void Reset() {
    const std::lock_guard<std::mutex> hold(mutex);
    cancelled = false;
  }
  void Cancel() {
    const std::lock_guard<std::mutex> hold(mutex);
    cancelled = true;
    if (db) sqlite3_interrupt(db);
    wake.notify_all();
  }
  // The database a cancel interrupts (null: none); set only while it stays open.
  void Watch(sqlite3* database) {
    const std::lock_guard<std::mutex> hold(mutex);
    db = database;
  }
  // Waits; false when a cancel came first.
  bool Pause(std::chrono::milliseconds length) {
    std::unique_lock<std::mutex> hold(mutex);
    return !wake.wait_for(hold, length, [&] { return cancelled.load(); });
  }
};

// When a step of a statement must have ended; none: no limit.
struct AccessBackend::Deadline {
  std::optional<Clock::time_point> at;
  int seconds = 0;
  static Deadline After(int secondsFromNow) {
    Deadline d;
    d.seconds = secondsFromNow;
    if (secondsFromNow > 0) d.at = Clock::now() + std::chrono::seconds(secondsFromNow);
    return d;
  }
  bool Passed() const { return at && Clock::now() >= *at; }
};

AccessBackend::AccessBackend() : interruption_(std::make_unique<Interruption>()) {}

AccessBackend::~AccessBackend() { Close(); }

bool AccessBackend::Serves(std::string_view provider) {
  for (std::string_view p : {"Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"})
    if (ConnectionStringParts::SameName(provider, p)) return true;
  return false;
}

void AccessBackend::Open(const std::string& connectionString, int /*connectionTimeoutSeconds*/) {
  path_ = ConnectionStringParts(connectionString).Get("Data Source").value_or("");
  // A stop cuts the pauses between reads short.
  interruption_->Reset();
  const InFlightCall call([this] { interruption_->Cancel(); });
  const Clock::time_point start = Clock::now();
  for (int read = 1;; ++read) {
    try {
      file_ = std::make_unique<MdbFile>(path_);
      break;
    } catch (const MdbError& e) {
      if (e.Problem() != MdbProblem::Damaged) throw AccessFailure::OfFile(e, true);
      PauseBeforeReadingAgain(read, e.what(), start);
    }
  }
  driverName_ = "Access (" + file_->FormatName() + ")";
}

void AccessBackend::Drop() noexcept {
  interruption_->Watch(nullptr);
  snapshot_.reset();
  file_.reset();
}

void AccessBackend::Close() noexcept { Drop(); }

bool AccessBackend::Dead() const {
  if (!file_) return false;
  try {
    MdbFile::StampOf(path_);
    return false;
  } catch (const MdbError&) {
    return true;
  }
}

void AccessBackend::Refresh() {
  const MdbFileStamp now = MdbFile::StampOf(path_);  // Missing, Unreadable: not passing
  if (file_ && file_->Stamp() == now) {
    if (snapshot_ && !(snapshot_->Stamp() == now)) {
      interruption_->Watch(nullptr);
      snapshot_.reset();
    }
    return;
  }
  Drop();
  file_ = std::make_unique<MdbFile>(path_);
}

std::vector<std::string> AccessBackend::TablesNamed(const JetStatement& statement) const {
  std::vector<std::string> tables;
  const std::vector<std::string> all = file_->TableNames();
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    for (const std::string& t : all) {
      if (!core::EqualsIgnoreCase(t, name)) continue;
      for (const std::string& have : tables)
        if (core::EqualsIgnoreCase(have, t)) return;
      tables.push_back(t);
      return;
    }
  };
  for (const JetStatement::Name& n : statement.Names()) {
    if (n.isFunction) continue;
    add(n.table);
    add(n.name);
  }
  return tables;
}

std::vector<std::string> AccessBackend::ReadOnce(const JetStatement& statement, const Deadline& copyDeadline) {
  Refresh();
  std::vector<std::string> tables = TablesNamed(statement);
  bool copied = false;
  for (const std::string& table : tables) {
    if (snapshot_ && snapshot_->Has(table)) continue;
    if (!snapshot_) {
      const MdbFileStamp& stamp = file_->Stamp();
      try {
        snapshot_ = std::make_unique<Snapshot>(stamp, stamp.size <= SnapshotFile::InMemoryUpTo() ? "" : SnapshotFile::Folder());
      } catch (const SnapshotError& e) {
        throw AccessFailure::OfSnapshot(e, path_);
      } catch (const std::runtime_error& e) {
        throw AccessFailure::NoSnapshot(e.what());
      }
    }
    try {
      snapshot_->Copy(*file_, table, [&] {
        if (interruption_->cancelled) throw AccessFailure::Cancelled(path_);
        if (copyDeadline.Passed()) throw AccessFailure::TimedOut(path_, copyDeadline.seconds);
      });
    } catch (const SnapshotError& e) {
      throw AccessFailure::OfSnapshot(e, path_);
    }
    copied = true;
  }
  // Rows copied from a file that changed meanwhile may mix what it held before and after.
  if (copied && !(MdbFile::StampOf(path_) == file_->Stamp())) throw FileChanged{};
  return tables;
}

std::vector<std::string> AccessBackend::PrepareSnapshot(const JetStatement& statement, const Deadline& copyDeadline) {
  const Clock::time_point start = Clock::now();
  for (int read = 1;; ++read) {
    std::string damage;
    try {
      return ReadOnce(statement, copyDeadline);
    } catch (const MdbError& e) {
      if (!Passing(e.Problem())) throw AccessFailure::OfFile(e, false);
      // A wrong file stays wrong: after the last read it is reported as what it is.
      if (read == kReads && e.Problem() != MdbProblem::Damaged) throw AccessFailure::OfFile(e, false);
      damage = e.what();
    } catch (const FileChanged&) {
      damage = "The Access file \"" + path_ + "\" changed while it was read.";
    }
    Drop();
    PauseBeforeReadingAgain(read, damage, start);
  }
}

void AccessBackend::PauseBeforeReadingAgain(int read, const std::string& damage, Clock::time_point start) {
  if (read == kReads)
    throw AccessFailure::StillDamaged(damage, read, std::chrono::duration<double>(Clock::now() - start).count());
  if (!interruption_->Pause(std::chrono::milliseconds(kPauseMilliseconds[read - 1])))
    throw AccessFailure::Cancelled(path_);
}

void AccessBackend::IndexFilterColumns(const JetStatement& statement, const std::vector<std::string>& tables) {
  // Per table: the columns compared for equality (a join's, a filter's), in the order the
  // statement names them, then the first it compares by range or sorts on. One index on them
  // lets a join reach a point's rows of an id window directly, in id order.
  using Use = JetStatement::Use;
  for (const std::string& table : tables) {
    const std::vector<MdbColumn>* columns = snapshot_->Columns(table);
    if (!columns) continue;
    auto has = [&](const std::string& name) {
      for (const MdbColumn& c : *columns)
        if (core::EqualsIgnoreCase(c.name, name)) return true;
      return false;
    };
    std::vector<std::string> equal, ordered;
    for (const JetStatement::Name& n : statement.Names()) {
      if (!n.afterSelectList || n.isFunction || n.use == Use::Other) continue;
      if (!n.table.empty() && !core::EqualsIgnoreCase(n.table, table)) continue;
      if (!has(n.name)) continue;
      (n.use == Use::Equal ? equal : ordered).push_back(n.name);
    }
    std::vector<std::string> index = equal;
    if (!ordered.empty()) index.push_back(ordered.front());
    if (!index.empty() && snapshot_->Index(table, index)) snapshot_->Analyze(table);
  }
}

std::unique_ptr<ResultTable> AccessBackend::Run(CommandTypeEnum type, const std::string& text,
                                                const std::vector<Parameter*>& params, int timeoutSeconds,
                                                long* recordsAffected, const RowSink* sink) {
  if (type == adCmdStoredProc) throw AccessFailure::NotOffered("stored procedures");
  for (const Parameter* p : params)
    if (p->IsOutput()) throw AccessFailure::NotOffered("output parameters");
  std::optional<JetStatement> statement;
  try {
    statement.emplace(type == adCmdTable ? "SELECT * FROM [" + text + "]" : text);
  } catch (const std::invalid_argument& e) {
    throw AccessFailure::Unreadable(path_, e.what());
  }

  interruption_->Reset();
  const InFlightCall call([this] { interruption_->Cancel(); });
  // A copy is not bounded by the command timeout (it is the file's size and the share's
  // speed, not a statement that waits); after a stop it is.
  const Deadline copyDeadline =
      call.StartedAfterStop() ? Deadline::After(InFlightCalls::kSecondsAfterStop) : Deadline();
  const std::vector<std::string> tables = PrepareSnapshot(*statement, copyDeadline);

  // A statement that reads no table (the alive check) still finds the file readable.
  std::unique_ptr<Snapshot> scratch;
  Snapshot* on = snapshot_.get();
  if (tables.empty()) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      Drop();
      throw AccessFailure::OfFile(MdbError(MdbProblem::Unreadable, "The Access file \"" + path_ +
                                                                       "\" cannot be read any more."),
                                  false);
    }
    ::close(fd);
    if (!on) {
      try {
        scratch = std::make_unique<Snapshot>(file_->Stamp(), "");
      } catch (const SnapshotError& e) {
        throw AccessFailure::OfSnapshot(e, path_);
      }
      on = scratch.get();
    }
  }

  const Deadline queryDeadline = Deadline::After(InFlightCalls::TimeoutFor(call, timeoutSeconds));
  interruption_->Watch(on->Db());
  struct Unwatch {
    Interruption& i;
    ~Unwatch() { i.Watch(nullptr); }
  } unwatch{*interruption_};
  try {
    if (!tables.empty()) IndexFilterColumns(*statement, tables);
    std::unique_ptr<ResultTable> rows = on->Query(statement->Sql(), params, sink, [&] {
      return interruption_->cancelled.load() || queryDeadline.Passed();
    });
    if (recordsAffected) *recordsAffected = -1;
    return rows;
  } catch (const SnapshotError& e) {
    if ((e.Code() & 0xff) == SQLITE_INTERRUPT) {
      if (interruption_->cancelled) throw AccessFailure::Cancelled(path_);
      throw AccessFailure::TimedOut(path_, queryDeadline.seconds);
    }
    throw AccessFailure::OfSnapshot(e, path_);
  }
}

}  // namespace platform::db::access
