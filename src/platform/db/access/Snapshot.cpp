/*
 * Copies tables of an Access file into a SQLite database, held in memory or in a file under a
 * given folder, and answers read-only SQL over those copies. Copy creates each table with the
 * types Declared gives and inserts all its rows in one transaction. It records the table in
 * tables_ only once that transaction has committed, and Index and Analyze work on recorded tables
 * only. Query prepares a statement, refuses one that would write and binds parameters by their
 * declared types. It reads each column back by its declared type through OutOf and Cell, handing
 * rows to a sink or keeping them in the result.
 */
#include "platform/db/access/Snapshot.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Text.h"
#include "platform/db/Parameter.h"
#include "platform/db/access/JetStatement.h"
#include "platform/db/access/JetTextCollation.h"
#include "platform/db/access/SnapshotFile.h"

namespace platform::db::access {

namespace {

// Pages SQLite keeps in memory for a snapshot in a file; the rest stays in the file.
constexpr int kCacheKiB = 1024;
// Rows a copy takes between two calls of its check.
constexpr int kRowsBetweenChecks = 512;
// Rows ANALYZE looks at in each index: enough to tell a key from a flag.
constexpr int kAnalysisRows = 1000;

// How a column is declared in the snapshot; the declared type also tells, when a result's
// column is read, which kind of value it gives back.
std::string Declared(const MdbColumn& c) {
  // The declared names are chosen so OutOf reads them back by prefix: Byte and Integer come back
  // as Int16, and Currency, Single and Numeric as Double. A Text column of size 50 is declared
  // VARCHAR(50), from which OutOf takes the size 50.
  switch (c.kind) {
    case MdbColumnKind::Boolean: return "BOOLEAN";
    case MdbColumnKind::Byte:
    case MdbColumnKind::Integer: return "SMALLINT";
    case MdbColumnKind::Long: return "INTEGER";
    case MdbColumnKind::Currency:
    case MdbColumnKind::Single:
    case MdbColumnKind::Double:
    case MdbColumnKind::Numeric: return "DOUBLE";
    case MdbColumnKind::DateTime: return "DATETIME";
    case MdbColumnKind::Text:
      return "VARCHAR(" + std::to_string(c.size) + ") COLLATE " + JetTextCollation::kName;
    case MdbColumnKind::Memo: return std::string("LONGTEXT COLLATE ") + JetTextCollation::kName;
    default: return "BLOB";
  }
}

// Index passes over columns of these four kinds, so asking to index only such columns creates
// nothing.
bool Indexable(MdbColumnKind kind) {
  return kind != MdbColumnKind::Memo && kind != MdbColumnKind::Ole && kind != MdbColumnKind::Binary &&
         kind != MdbColumnKind::Other;
}

// What a result's column gives back, by its declared type; ByStorage for an expression (no
// declared type): by what SQLite holds.
enum class Out { Bool, Int16, Int32, Double, Date, Text, Bytes, ByStorage };

struct OutColumn {
  Out out;
  DataTypeEnum type;
  std::size_t size;
};

// Matches prefixes without regard to case. A null declared type, as SQLite gives for an
// expression, means ByStorage, and one matching none, such as BLOB, gives Bytes. For VARCHAR(255)
// COLLATE x the size 255 is read from just after the first '(', and no '(' gives 0.
OutColumn OutOf(const char* declared) {
  if (!declared) return {Out::ByStorage, adEmpty, 0};
  const std::string d = declared;
  auto is = [&](const char* prefix) { return ::strncasecmp(d.c_str(), prefix, std::strlen(prefix)) == 0; };
  if (is("BOOLEAN")) return {Out::Bool, adBoolean, 0};
  if (is("SMALLINT")) return {Out::Int16, adSmallInt, 0};
  if (is("INTEGER")) return {Out::Int32, adInteger, 0};
  if (is("DOUBLE")) return {Out::Double, adDouble, 0};
  if (is("DATETIME")) return {Out::Date, adDate, 0};
  if (is("VARCHAR")) {
    const std::size_t open = d.find('(');
    return {Out::Text, adVarWChar, open == std::string::npos ? 0 : std::strtoul(d.c_str() + open + 1, nullptr, 10)};
  }
  if (is("LONGTEXT")) return {Out::Text, adLongVarWChar, 0};
  return {Out::Bytes, adLongVarBinary, 0};
}

// A whole number that does not fit 32 bits comes back as a double, so 3000000000 gives 3e9.
core::Value Whole(sqlite3_int64 v) {
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
    return core::Value(static_cast<std::int32_t>(v));
  return core::Value(static_cast<double>(v));
}

// The text is fetched before its length, so the length counts the UTF-8 bytes just returned; the
// length bounds the copy, so embedded zero bytes are kept.
std::string TextOf(sqlite3_stmt* st, int c) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
}

std::string BytesOf(sqlite3_stmt* st, int c) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
}

// A stored NULL is Null for every kind. SQLite does not hold a SMALLINT column to 16 bits, so a
// value outside that range falls back to Whole, and a Bool is true for any nonzero number.
core::Value Cell(sqlite3_stmt* st, int c, Out out) {
  const int storage = sqlite3_column_type(st, c);
  if (storage == SQLITE_NULL) return core::Value::MakeNull();
  switch (out) {
    case Out::Bool: return core::Value(sqlite3_column_int64(st, c) != 0);
    case Out::Int16: {
      const sqlite3_int64 v = sqlite3_column_int64(st, c);
      if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
        return core::Value(static_cast<std::int16_t>(v));
      return Whole(v);
    }
    case Out::Int32: return Whole(sqlite3_column_int64(st, c));
    case Out::Double: return core::Value(sqlite3_column_double(st, c));
    case Out::Date: return core::Value(core::Date(sqlite3_column_double(st, c)));
    case Out::Text: return core::Value(TextOf(st, c));
    case Out::Bytes: return core::Value(BytesOf(st, c));
    case Out::ByStorage:
      switch (storage) {
        case SQLITE_INTEGER: return Whole(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT: return core::Value(sqlite3_column_double(st, c));
        case SQLITE_TEXT: return core::Value(TextOf(st, c));
        default: return core::Value(BytesOf(st, c));
      }
  }
  return core::Value::MakeNull();
}

// Text storage, and a NULL in the first row, map to adVarWChar through the default.
DataTypeEnum TypeOfStorage(int storage) {
  switch (storage) {
    case SQLITE_INTEGER: return adInteger;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    default: return adVarWChar;
  }
}

// A prepared statement, finalized when it goes.
class Prepared {
 public:
  // The error text is copied from the connection before finalizing and throwing.
  Prepared(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(db);
      sqlite3_finalize(st_);
      throw SnapshotError(rc, message);
    }
  }
  ~Prepared() { sqlite3_finalize(st_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Integer and Long both bind as 64-bit and a Date as its serial number, as Copy stores one. A
// String is copied by SQLite (SQLITE_TRANSIENT) because s is destroyed on return.
int BindValue(sqlite3_stmt* st, int at, const core::Value& v) {
  switch (v.GetKind()) {
    case core::Value::Kind::Empty:
    case core::Value::Kind::Null: return sqlite3_bind_null(st, at);
    case core::Value::Kind::Boolean: return sqlite3_bind_int(st, at, v.ToBool() ? 1 : 0);
    case core::Value::Kind::Integer:
    case core::Value::Kind::Long: return sqlite3_bind_int64(st, at, v.ToLong());
    case core::Value::Kind::Double: return sqlite3_bind_double(st, at, v.ToDouble());
    case core::Value::Kind::Date: return sqlite3_bind_double(st, at, v.ToDate().Serial());
    case core::Value::Kind::String: {
      const std::string s = v.ToString();
      return sqlite3_bind_text64(st, at, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  return sqlite3_bind_null(st, at);
}

// A parameter as the statement compares it: by its declared type, as the ODBC backend binds it.
int BindParameter(sqlite3_stmt* st, int at, const Parameter& p) {
  // A binary parameter binds as a blob; any other binds by its declared ADO type rather than by
  // the kind of its value. adBigInt passes through a double rounded with nearbyint, and a type not
  // listed binds the value's text.
  if (p.IsBinary()) {
    if (p.IsNull()) return sqlite3_bind_null(st, at);
    const auto& bytes = p.Bytes();
    return sqlite3_bind_blob64(st, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
  const core::Value& v = p.Value();
  if (v.IsNull() || v.IsEmpty()) return sqlite3_bind_null(st, at);
  switch (p.Type()) {
    case adSmallInt:
    case adTinyInt:
    case adInteger: return sqlite3_bind_int64(st, at, v.ToLong());
    case adBigInt: return sqlite3_bind_int64(st, at, static_cast<sqlite3_int64>(std::nearbyint(v.ToDouble())));
    case adSingle:
    case adDouble:
    case adCurrency:
    case adNumeric: return sqlite3_bind_double(st, at, v.ToDouble());
    case adBoolean: return sqlite3_bind_int(st, at, v.ToBool() ? 1 : 0);
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: return sqlite3_bind_double(st, at, v.ToDate().Serial());
    default: return BindValue(st, at, core::Value(v.ToString()));
  }
}

}  // namespace

// number is one more than the count of tables copied before it, so index names such as ix2_1
// differ between tables; indexes lets Index refuse a column list already indexed.
struct Snapshot::Table {
  std::string name;
  std::vector<MdbColumn> columns;
  std::vector<std::vector<std::size_t>> indexes;  // the column lists indexed
  int number = 0;  // gives its indexes names of their own
};

// An empty folder keeps the database in memory. NOMUTEX leaves the connection without its own
// locking, so one Snapshot must not be used from two threads at once. On a failed open db_ may
// still hold a handle, which is closed before throwing.
Snapshot::Snapshot(const MdbFileStamp& stamp, const std::string& folder) : stamp_(stamp) {
  if (!folder.empty()) file_ = std::make_unique<SnapshotFile>(folder);
  const std::string name = file_ ? file_->Path() : ":memory:";
  const int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SnapshotError(rc, message);
  }
  // A text in double quotes is never read as a name or the other way round: statements reach
  // here with their text literals in single quotes.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // A throwing constructor runs no destructor, so the connection is closed here before rethrowing.
  try {
    JetTextCollation::Register(db_);
    // A copy that is thrown away when the connection closes: no journal, no waiting for the
    // disk, and no more of it in memory than the cache.
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-" +
         std::to_string(kCacheKiB) + "; PRAGMA analysis_limit=" + std::to_string(kAnalysisRows) + ";");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Snapshot::~Snapshot() {
  sqlite3_close_v2(db_);  // before its file goes
}

std::string Snapshot::Path() const { return file_ ? file_->Path() : std::string(); }

// Callers pass a prefix ending in ': ' or nothing, and the connection's latest error message
// follows it.
void Snapshot::Fail(int code, const std::string& what) const {
  throw SnapshotError(code, what + sqlite3_errmsg(db_));
}

void Snapshot::Exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SnapshotError(rc, message);
  }
}

// Names compare without case, so a table copied as Orders is found as orders; the first match
// wins.
Snapshot::Table* Snapshot::Find(const std::string& table) {
  for (auto& t : tables_)
    if (core::EqualsIgnoreCase(t->name, table)) return t.get();
  return nullptr;
}

const Snapshot::Table* Snapshot::Find(const std::string& table) const {
  return const_cast<Snapshot*>(this)->Find(table);
}

bool Snapshot::Has(const std::string& table) const { return Find(table) != nullptr; }

const std::vector<MdbColumn>* Snapshot::Columns(const std::string& table) const {
  const Table* t = Find(table);
  return t ? &t->columns : nullptr;
}

// between runs before every 512th row is inserted, e.g. before rows 512 and 1024; whatever it
// throws aborts the copy like any other failure.
void Snapshot::Copy(MdbFile& file, const std::string& table, const std::function<void()>& between) {
  auto entry = std::make_unique<Table>();
  entry->name = table;
  entry->columns = file.Columns(table);
  entry->number = static_cast<int>(tables_.size()) + 1;

  std::string create = "CREATE TABLE " + JetStatement::QuotedName(entry->name) + " (";
  std::string insert = "INSERT INTO " + JetStatement::QuotedName(entry->name) + " VALUES (";
  for (std::size_t i = 0; i < entry->columns.size(); ++i) {
    create +=
        (i ? ", " : "") + JetStatement::QuotedName(entry->columns[i].name) + " " + Declared(entry->columns[i]);
    insert += i ? ", ?" : "?";
  }
  // The table is created outside the transaction, so a failed copy needs the DROP below as well as
  // the ROLLBACK.
  Exec(create + ")");
  try {
    Exec("BEGIN");
    {
      // The inner block finalizes the insert statement before COMMIT runs, and while unwinding
      // before ROLLBACK.
      Prepared add(db_, insert + ")");
      std::vector<std::string> held(entry->columns.size());  // texts stay put until the row is in
      int sinceCheck = 0;
      file.ReadTable(entry->name, [&](std::vector<core::Value>& row) {
        if (++sinceCheck == kRowsBetweenChecks) {
          sinceCheck = 0;
          between();
        }
        sqlite3_stmt* st = add.get();
        // Values past the declared columns are ignored; a short row leaves its remaining markers
        // NULL, since bindings are cleared after each step.
        for (std::size_t i = 0; i < row.size() && i < entry->columns.size(); ++i) {
          const int at = static_cast<int>(i + 1);
          const MdbColumnKind kind = entry->columns[i].kind;
          int rc;
          if (row[i].GetKind() == core::Value::Kind::String) {
            held[i] = row[i].ToString();
            const std::string& v = held[i];
            // SQLITE_STATIC binds without a copy, which is why the text lives in held[i] until the
            // step below; a String in a column that is neither Text nor Memo goes in as a blob.
            rc = kind == MdbColumnKind::Text || kind == MdbColumnKind::Memo
                     ? sqlite3_bind_text64(st, at, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8)
                     : sqlite3_bind_blob64(st, at, v.data(), v.size(), SQLITE_STATIC);
          } else {
            rc = BindValue(st, at, row[i]);
          }
          if (rc != SQLITE_OK) Fail(rc, "the snapshot cannot take a row of " + entry->name + ": ");
        }
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) Fail(rc, "the snapshot cannot take a row of " + entry->name + ": ");
        // Reset and clear_bindings ready the statement for the next row with every marker NULL.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      });
    }
    Exec("COMMIT");
  } catch (...) {
    // What was copied goes with the table: a table is there whole or not at all.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS " + JetStatement::QuotedName(entry->name)).c_str(), nullptr, nullptr,
                 nullptr);
    throw;
  }
  // Only a committed table is recorded, so Find never returns a table whose copy failed.
  tables_.push_back(std::move(entry));
}

// Each requested name adds every matching indexable column once, in the order of the request, and
// unknown names are skipped. It returns false when nothing remains or the same ordered list is
// already indexed, so [a, b] and [b, a] make two indexes. The second index on table 3 is named
// ix3_2.
bool Snapshot::Index(const std::string& table, const std::vector<std::string>& columns) {
  Table* t = Find(table);
  if (!t) return false;
  std::vector<std::size_t> list;
  for (const std::string& column : columns) {
    for (std::size_t i = 0; i < t->columns.size(); ++i) {
      if (!core::EqualsIgnoreCase(t->columns[i].name, column) || !Indexable(t->columns[i].kind)) continue;
      if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
    }
  }
  if (list.empty() || std::find(t->indexes.begin(), t->indexes.end(), list) != t->indexes.end()) return false;
  const std::string index = "ix" + std::to_string(t->number) + "_" + std::to_string(t->indexes.size() + 1);
  std::string sql =
      "CREATE INDEX " + JetStatement::QuotedName(index) + " ON " + JetStatement::QuotedName(t->name) + " (";
  for (std::size_t k = 0; k < list.size(); ++k)
    sql += (k ? ", " : "") + JetStatement::QuotedName(t->columns[list[k]].name);
  Exec(sql + ")");
  t->indexes.push_back(std::move(list));
  return true;
}

void Snapshot::Analyze(const std::string& table) {
  // An unknown table is passed over; the analysis_limit set in the constructor caps the rows
  // ANALYZE reads in each index.
  if (const Table* t = Find(table)) Exec("ANALYZE " + JetStatement::QuotedName(t->name));
}

namespace {

// A true result makes SQLite interrupt the running statement, which sqlite3_step reports as an
// error that Fail throws.
int Progress(void* context) { return (*static_cast<const std::function<bool()>*>(context))() ? 1 : 0; }

}  // namespace

std::unique_ptr<ResultTable> Snapshot::Query(const std::string& sql, const std::vector<Parameter*>& params,
                                             const RowSink* sink, const std::function<bool()>& progress) {
  Prepared statement(db_, sql);
  sqlite3_stmt* st = statement.get();
  // A statement that could change the database is refused before any parameter is bound.
  if (!sqlite3_stmt_readonly(st))
    throw SnapshotError(SQLITE_READONLY, "the Access file is only read: the statement would change it");
  // Parameters bind by position, params[0] to marker 1, and their count must match the markers
  // exactly.
  const int markers = sqlite3_bind_parameter_count(st);
  if (markers != static_cast<int>(params.size()))
    throw SnapshotError(SQLITE_RANGE, "the statement has " + std::to_string(markers) + " parameter markers and " +
                                          std::to_string(params.size()) + " parameters are given");
  for (int i = 0; i < markers; ++i) {
    const int rc = BindParameter(st, i + 1, *params[static_cast<std::size_t>(i)]);
    if (rc != SQLITE_OK) Fail(rc, "a parameter cannot be bound: ");
  }

  auto table = std::make_unique<ResultTable>();
  const int count = sqlite3_column_count(st);
  std::vector<Out> outs;
  for (int c = 0; c < count; ++c) {
    const OutColumn o = OutOf(sqlite3_column_decltype(st, c));
    ResultTable::Column column;
    const char* name = sqlite3_column_name(st, c);
    column.name = name ? name : "";
    column.type = o.type;
    column.size = o.size;
    table->columns.push_back(std::move(column));
    outs.push_back(o.out);
  }

  // The progress handler sees the function through this pointer for as long as the steps run.
  const bool watched = static_cast<bool>(progress);
  // SQLite calls the check about every 1000 virtual machine instructions; unwatch removes it on
  // every way out, including a throw.
  if (watched) sqlite3_progress_handler(db_, 1000, &Progress, const_cast<std::function<bool()>*>(&progress));
  struct Unwatch {
    sqlite3* db;
    bool on;
    ~Unwatch() {
      if (on) sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
  } unwatch{db_, watched};

  bool first = true;
  for (;;) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) Fail(rc, "");
    // Expression columns take their type from the first row only; later rows keep that type,
    // though Cell still reads each value by its storage.
    if (first) {
      // An expression's column takes its type from what the first row holds.
      for (int c = 0; c < count; ++c)
        if (outs[static_cast<std::size_t>(c)] == Out::ByStorage)
          table->columns[static_cast<std::size_t>(c)].type = TypeOfStorage(sqlite3_column_type(st, c));
      first = false;
    }
    std::vector<core::Value> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) row.push_back(Cell(st, c, outs[static_cast<std::size_t>(c)]));
    // With a sink, rows go out as they are read and table->rows stays empty; the sink sees the
    // columns already typed.
    if (sink)
      (*sink)(*table, row);
    else
      table->rows.push_back(std::move(row));
  }
  // With no rows there is nothing to judge an expression column by, so it is reported as text.
  if (first)
    for (int c = 0; c < count; ++c)
      if (outs[static_cast<std::size_t>(c)] == Out::ByStorage) table->columns[static_cast<std::size_t>(c)].type = adVarWChar;
  return table;
}

}  // namespace platform::db::access
