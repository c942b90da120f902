/*
 * Writes values, comments, additional-info fields and logbook notes into one facility's database.
 * Each value or comment write first clears the result fields, then checks the facility, its lock
 * date and the connection, which is opened on demand and kept in cnn_ until DestroyConnection or
 * destruction. It maps the date stamp to a day or slot start and skips stamps before the lock
 * date. A value write then seeks the stored row, keeps it when it matches a standing answer or its
 * status outranks the new approval, and otherwise writes through DatatblInt or DataDDInt. The
 * outcome stays in lastFailure_ and the lastWrite fields for the caller to read; in test mode
 * every step runs except the writes themselves.
 */
#include "import/writers/CommonFacilityWriter.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/OutsideText.h"
#include "core/RuntimeError.h"
#include "core/Text.h"
#include "core/Value.h"
#include "foundation/CommonGlobals.h"
#include "foundation/CommonGlobalsConnections.h"
#include "foundation/ConnectionManager.h"
#include "foundation/HashTable.h"
#include "foundation/ProgramContext.h"
#include "foundation/QALLoggerTXT.h"
#include "foundation/TimeUtils.h"
#include "import/model/VarTypeFunctions.h"
#include "import/writers/CommentsInt.h"
#include "import/writers/DataDDInt.h"
#include "import/writers/DatatblInt.h"
#include "platform/db/Command.h"
#include "platform/db/Connection.h"
#include "platform/db/DbException.h"
#include "platform/db/FailureClass.h"
#include "platform/db/Recordset.h"

using namespace platform::db;

namespace {

// The number ErrorNumber reports for any exception that is not a core::RuntimeError.
constexpr int kInternalError = 51;
// Raised when a write that needs the connection finds cnn_ empty.
constexpr int kObjectNotSet = 91;
// Comments are cut to this many characters, not bytes, before they are written.
constexpr std::size_t kCommentCharacters = 2000;
// Names the source in each line of WriteToVornKrymainfo's error dump and in the error it raises
// without a connection.
const char* const kAInfoSource = "CommonFacilityWriter.WriteToVornKrymainfo()";
// The daily table's procedures that a value goes through (DatatblInt).
const char* const kDailySeek = "seekddatevarid";
const char* const kDailyWrite = "writedtbl";

// Without a logger in the program context the line is dropped.
void Log(const std::string& text, int level) {
  if (QALLoggerTXT* log = Program().logger) log->WriteLog(text, level);
}

int ErrorNumber(const std::exception& e) {
  const auto* rt = dynamic_cast<const core::RuntimeError*>(&e);
  return rt ? rt->Number() : kInternalError;
}

// The database's or driver's words, as a log line quotes them (they may echo a value).
std::string ErrorDescription(const std::exception& e) {
  const auto* rt = dynamic_cast<const core::RuntimeError*>(&e);
  return core::OutsideText(rt ? rt->Description() : std::string(e.what()));
}

// The first n characters of a UTF-8 text: a cut never splits a character.
std::string FirstCharacters(std::string text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continues a character
    // The post-increment compares the count of characters before this lead byte, so the cut falls
    // at the start of character n+1. For "héllo" with n=2: 'h' makes the count 1, the lead byte of
    // 'é' makes it 2, its continuation byte is passed over, and 'l' at byte 3 meets the count 2,
    // so resize(3) leaves "hé". A text of n characters or fewer comes back whole.
    if (chars++ == n) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// What a seek leaves in the stored value when the row holds Null (or there is none).
constexpr double kUnknownValue = std::numeric_limits<double>::quiet_NaN();

// Whether a stored row's status lets a value written with DataApproval replace it. A Null
// status compares with nothing, so such a row is kept.
bool ApprovalAllows(std::int32_t DataApproval, const core::Value& storedStatus) {
  // The new value may replace the stored one when its level is not below the stored status, so
  // equal levels replace. With a stored status of 3, DataApproval 2 gives Less true and the row is
  // kept, while DataApproval 3 or 4 replaces it.
  return !storedStatus.IsNull() && !core::Value(DataApproval).Less(storedStatus);
}

// A column name as a quoted identifier, exactly as the database reported it.
std::string QuotedName(const std::string& name) { return "\"" + core::Replace(name, "\"", "\"\"") + "\""; }

// A field's text as a parameter for a column of the given type, converted here as the
// database's own assignment would (a text that is no number for a number column is error 13).
std::pair<DataTypeEnum, core::Value> ColumnValue(const std::string& text, DataTypeEnum type) {
  // Text and any type not listed here are bound as wide text. Integer types bind as integer, while
  // adBigInt, currency and numeric bind as double.
  DataTypeEnum bindAs = adVarWChar;
  switch (type) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
      bindAs = adInteger;
      break;
    case adBigInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adNumeric:
      bindAs = adDouble;
      break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
      bindAs = adDate;
      break;
    case adBoolean:
      bindAs = adBoolean;
      break;
    default:
      break;
  }
  // An empty field becomes Null of the bound type, not zero or an empty text.
  if (text.empty()) return {bindAs, core::Value::MakeNull()};
  const core::Value v(text);
  switch (bindAs) {
    case adInteger:
      return {bindAs, v.ToLong()};
    case adDouble:
      return {bindAs, v.ToDouble()};
    case adDate:
      return {bindAs, v.ToDate()};
    case adBoolean:
      return {bindAs, v.ToBool()};
    default:
      return {bindAs, v};
  }
}

// The column is written into the statement as stored here: plain for the fixed columns and quoted
// for ainfo fields.
struct ColumnSetting {
  std::string column;  // as it is written into the statement
  DataTypeEnum type;
  core::Value value;
};

// Sets a column once: a later setting of the same column replaces the earlier one.
void SetColumn(std::vector<ColumnSetting>& columns, ColumnSetting setting) {
  // Matching ignores case and also compares plain against quoted forms. The fixed "audituser" and
  // a field reported as AuditUser meet as "\"audituser\"" and "\"AuditUser\"", so the field
  // replaces the fixed setting in its first position instead of assigning the column twice.
  for (ColumnSetting& c : columns) {
    if (core::EqualsIgnoreCase(c.column, setting.column) ||
        core::EqualsIgnoreCase(c.column, QuotedName(setting.column)) ||
        core::EqualsIgnoreCase(QuotedName(c.column), setting.column)) {
      c = std::move(setting);
      return;
    }
  }
  columns.push_back(std::move(setting));
}

// The command is only bound to the connection and its text. The caller adds the parameters in
// placeholder order and runs it.
Command TextCommand(Connection& cnn, const std::string& sql) {
  Command cmd;
  cmd.ActiveConnection(cnn);
  cmd.CommandText(sql);
  cmd.CommandType(adCmdText);
  return cmd;
}

}  // namespace

CommonFacilityWriter::CommonFacilityWriter() = default;

CommonFacilityWriter::~CommonFacilityWriter() { DestroyConnection(); }

void CommonFacilityWriter::DestroyConnection() {
  // Does nothing when no connection is held.
  if (!cnn_) return;
  cnn_->Close();
  cnn_.reset();
}

bool CommonFacilityWriter::ConnectionAlive() {
  if (!cnn_) return false;
  try {
    // A trivial query whose first field is read. Any exception from running it or reading the
    // field counts as a dead link.
    Recordset rs = cnn_->Execute("select count(id) from approvalini");
    (void)rs.Fields(0).Value();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Opens a connection only when none is held; a held one is not reopened here. The answer is always
// the liveness probe's, so a freshly opened connection is probed too.
bool CommonFacilityWriter::EnsureConnection() {
  if (!cnn_) {
    auto cnn = std::make_unique<Connection>();
    ConnectionManager cm;
    bool configured = false;
    try {
      // A settings failure returns false without a status line. Only a failed open shows one.
      configured = CommonGlobals::InitVornKrymConnectionManager(cm);
    } catch (const std::exception&) {
      configured = false;  // a target setting that is not a number
    }
    if (!configured) return false;
    cm.ConfigCnn4FACILITY(*cnn, facilID_);
    try {
      cnn->Open();
    } catch (const std::exception& e) {
      // The driver's first error is preferred to the exception's own number and words.
      const std::vector<DbError>& errors = cnn->Errors();
      const std::string why = errors.empty() ? std::to_string(ErrorNumber(e)) + " - " + ErrorDescription(e)
                                             : std::to_string(errors.front().Number()) + " - " +
                                                   core::OutsideText(errors.front().Description());
      CommonGlobals::ShowStatus("Unable to Open Connection to Vorn Krym. Error : " + why, 1);
      // Nothing is kept of a connection that never opened: the next write tries afresh.
      return false;
    }
    // The connection is kept only after it opened.
    cnn_ = std::move(cnn);
  }
  return ConnectionAlive();
}

void CommonFacilityWriter::Failed(const std::exception& e, const std::string& procedure) {
  const auto* db = dynamic_cast<const DbException*>(&e);
  // The code recorded is the SQLSTATE of the driver's first error when there is one, else the
  // error number.
  const std::string state = db ? db->Errors().front().SqlState() : std::string();
  // Without a connection nothing reached the database; otherwise the codes tell whose fault it is.
  switch (cnn_ ? ClassifyFailure(e) : FailureClass::Transient) {
    case FailureClass::Transient:
      lastFailure_.kind = Failure::Kind::Link;
      break;
    case FailureClass::Structure:
      lastFailure_.kind = Failure::Kind::Structure;
      break;
    case FailureClass::Value:
      lastFailure_.kind = Failure::Kind::Refused;
      break;
    case FailureClass::Program:
      lastFailure_.kind = Failure::Kind::Own;
      break;
  }
  lastFailure_.procedure = procedure;
  lastFailure_.code = state.empty() ? std::to_string(ErrorNumber(e)) : state;
  lastFailure_.message = ErrorDescription(e);
}

void CommonFacilityWriter::NoLink(const std::string& why) {
  // A Link failure with no procedure or code, only the reason.
  lastFailure_ = Failure{Failure::Kind::Link, std::string(), std::string(), why};
}

// The additional-info counts are not cleared here; WriteToVornKrym clears them itself.
void CommonFacilityWriter::ResetResult() {
  lastFailure_ = Failure{};
  lastWriteStanding_.reset();
  lastWritePhysical_ = false;
  lastWriteLogical_ = false;
  lastWriteSkipped_ = false;
  lastWriteDateStamp_ = core::Date();
}

// The checks run in order and the first one that fails gives the reason. A default-constructed
// lock date counts as no lock date.
bool CommonFacilityWriter::CanWrite() {
  if (facilID_.empty()) {
    NoLink("no facility is set");
  } else if (lockDate_ == core::Date()) {
    NoLink("the facility has no lock date");
  } else if (!EnsureConnection()) {
    NoLink("the facility's database cannot be reached");
  } else {
    return true;
  }
  return false;
}

// Gives the seek and write procedure names that WriteDaily and WriteInterval report. A daily type
// gives seekddatevarid and writedtbl; any other type gives SEEKFDD and WRITEDD with the table
// suffix for its slots per day.
CommonFacilityWriter::ValueProcedureNames CommonFacilityWriter::ValueProcedures(const std::string& VarType) {
  if (VarTypeFunctions::IsDailyVar(VarType)) return {kDailySeek, kDailyWrite};
  const std::string s = DataDDInt::SuffixFor(VarTypeFunctions::GetSlotsPerDay(VarType));
  return {"SEEKFDD" + s, "WRITEDD" + s};
}

bool CommonFacilityWriter::BeforeLockDate(core::Date stamp) const {
  // Dates travel to the database to the millisecond; closer than that they are the same instant.
  constexpr double kHalfMillisecond = 0.5 / 86400000.0;
  // Serials count days, so the margin is 0.5/86400000 of a day. A stamp 0.4 ms before the lock
  // date is not before it and is written; one 0.6 ms before is skipped.
  return stamp.Serial() < lockDate_.Serial() - kHalfMillisecond;
}

void CommonFacilityWriter::Skipped(core::Date stamp) {
  lastWriteSkipped_ = true;
  lastWriteDateStamp_ = stamp;
}

void CommonFacilityWriter::Accepted(core::Date stamp, bool sent) {
  // In test mode sent is false, so the write counts as accepted logically but not physically.
  lastWritePhysical_ = sent;
  lastWriteDateStamp_ = stamp;
  lastWriteLogical_ = true;
}

// Returns false only when CanWrite fails or the value write fails. A stamp before the lock date, a
// kept row and a standing match all return true, and the result fields tell them apart.
bool CommonFacilityWriter::WriteToVornKrym(const std::string& VarType, std::int32_t varid, core::Date DateStamp,
                                           double value, const std::string& TEXTVALUE, std::int32_t DataApproval,
                                           const HashTable* ainfo, const std::string& Guard) {
  ResetResult();
  lastWriteAInfoLogical_ = 0;
  lastWriteAInfoPhysical_ = 0;
  if (!CanWrite()) return false;

  const bool daily = VarTypeFunctions::IsDailyVar(VarType);
  // A daily value is stored at its day with one interval. Other types are stored at the start of
  // their slot with the type's slots per day.
  const core::Date stamp = daily ? DateStamp.DatePart() : VarTypeFunctions::GetSlotStartDate(DateStamp, VarType);
  const std::int32_t intervals = daily ? 1 : VarTypeFunctions::GetSlotsPerDay(VarType);
  if (BeforeLockDate(stamp)) {
    Skipped(stamp);
  } else {
    const bool ok = daily ? WriteDaily(varid, stamp, value, TEXTVALUE, DataApproval, Guard)
                          : WriteInterval(intervals, varid, stamp, value, TEXTVALUE, DataApproval, Guard);
    if (!ok) return false;
  }

  // Additional info follows only when the value was not skipped and there are fields. A standing
  // match sets no skip, so it is followed too. A failure here is logged but does not fail the
  // write.
  if (ainfo && !lastWriteSkipped_ && ainfo->Count() > 0 && !WriteToVornKrymainfo(VarType, varid, stamp, *ainfo))
    Log("CommonFacilityWriter.WriteToVornKrym() : WriteToVornKrymainfo returned failure during write of Additional "
        "Info Fields",
        9);
  return true;
}

bool CommonFacilityWriter::WriteUnlessStanding(const std::string& VarType, std::int32_t varid, core::Date DateStamp,
                                               double value, const std::string& TEXTVALUE, std::int32_t DataApproval,
                                               const std::string& Guard, const std::vector<SlotAnswer>& standing) {
  // standing_ points at the caller's list for this one call only. It is cleared on return and on
  // an exception, so no later write compares against it.
  standing_ = &standing;
  bool ok = false;
  try {
    ok = WriteToVornKrym(VarType, varid, DateStamp, value, TEXTVALUE, DataApproval, nullptr, Guard);
  } catch (...) {
    standing_ = nullptr;
    throw;
  }
  standing_ = nullptr;
  return ok;
}

bool CommonFacilityWriter::Standing(double storedValue, const std::string& storedText) {
  // A seek that found no value leaves NaN, which never matches.
  if (!standing_ || std::isnan(storedValue)) return false;
  for (const SlotAnswer& a : *standing_) {
    // The value must be exactly equal and the answer's trimmed text equal to the stored text. The
    // first match wins and its id is recorded.
    if (a.value == storedValue && core::Trim(a.text) == storedText) {
      lastWriteStanding_ = a.id;
      return true;
    }
  }
  return false;
}

bool CommonFacilityWriter::WriteDaily(std::int32_t varid, core::Date DateStamp, double value,
                                      const std::string& TEXTVALUE, std::int32_t DataApproval,
                                      const std::string& Guard) {
  // procedure follows the step reached, so Failed names the seek or the write that threw.
  const char* procedure = kDailySeek;
  try {
    DatatblInt table;
    table.Connect(*cnn_);
    double storedValue = kUnknownValue;
    std::string storedText;
    core::Value user, stamp, forced, status;
    table.SeekDateVarId(DateStamp, varid, storedValue, storedText, &user, &stamp, &forced, &status);
    // A standing match leaves the row as it is and records neither a skip nor an accepted write;
    // only lastWriteStanding_ tells what happened.
    if (!table.NoMatch() && Standing(storedValue, storedText)) return true;
    // A stored row with a Null status is kept as well. When there is no stored row the value is
    // always written.
    if (!table.NoMatch() && !ApprovalAllows(DataApproval, status)) {
      Skipped(DateStamp);
      return true;
    }
    procedure = kDailyWrite;
    // In test mode the write is left out but still counted as accepted.
    if (!testMode_) table.WriteData(DateStamp, varid, value, TEXTVALUE, Guard, DataApproval);
    Accepted(DateStamp, !testMode_);
    return true;
  } catch (const std::exception& e) {
    Failed(e, procedure);
    return false;
  }
}

bool CommonFacilityWriter::WriteInterval(std::int32_t intervals, std::int32_t varid, core::Date DateStamp, double value,
                                         const std::string& TEXTVALUE, std::int32_t DataApproval,
                                         const std::string& Guard) {
  // The bare name is reported when ConnectTo throws before the suffix is known.
  std::string procedure = "SEEKFDD";
  try {
    DataDDInt table;
    table.ConnectTo(*cnn_, intervals);
    procedure = "SEEKFDD" + table.Suffix();
    core::Date storedAt;
    double storedValue = kUnknownValue;
    std::string storedText;
    core::Value user, stamp, status, forced;
    table.SeekData(DateStamp, varid, storedAt, storedValue, storedText, &user, &stamp, &status, &forced);
    if (!table.NoMatch() && Standing(storedValue, storedText)) return true;
    if (!table.NoMatch() && !ApprovalAllows(DataApproval, status)) {
      Skipped(DateStamp);
      return true;
    }
    procedure = "WRITEDD" + table.Suffix();
    if (!testMode_) {
      Log("Writing DD Value to database.", 9);
      table.WriteData(DateStamp, DateStamp, varid, value, TEXTVALUE, Guard, DataApproval);
    }
    Accepted(DateStamp, !testMode_);
    return true;
  } catch (const std::exception& e) {
    // Unlike the daily path, the interval path also logs the error line at level 0.
    Log(std::to_string(ErrorNumber(e)) + " - " + ErrorDescription(e), 0);
    Failed(e, procedure);
    return false;
  }
}

bool CommonFacilityWriter::WriteCOMtoVornKrym(const std::string& VarType, std::int32_t varid, core::Date DateStamp,
                                              std::string comment) {
  ResetResult();
  if (!CanWrite()) return false;
  // The cut counts characters: 2000 two-byte characters keep 4000 bytes.
  comment = FirstCharacters(std::move(comment), kCommentCharacters);
  const bool daily = VarTypeFunctions::IsDailyVar(VarType);
  const core::Date stamp = daily ? DateStamp.DatePart() : VarTypeFunctions::GetSlotStartDate(DateStamp, VarType);
  const std::int32_t intervals = daily ? 1 : VarTypeFunctions::GetSlotsPerDay(VarType);
  // Comments have no approval level; only the lock date holds them back.
  if (BeforeLockDate(stamp)) {
    Skipped(stamp);
    return true;
  }
  try {
    if (daily) {
      CommentsInt comments;
      comments.Connect(*cnn_);
      if (!testMode_) comments.WriteData(stamp, varid, comment);
    } else {
      DataDDInt table;
      table.ConnectTo(*cnn_, intervals);
      if (!testMode_) table.WriteComment(stamp, stamp, varid, comment);
    }
    Accepted(stamp, !testMode_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Writes the ainfo fields into the data table's "_I" companion, one row per varid and datestamp.
// It updates the row when it exists and inserts it otherwise. Every key must name a column of that
// table, and each value is converted to its column's type before anything is written.
bool CommonFacilityWriter::WriteToVornKrymainfo(const std::string& VarType, std::int32_t varid, core::Date DateStamp,
                                                const HashTable& ainfo) {
  const std::string prefix = std::string(kAInfoSource) + ": ";
  std::string whenKey, whenValue;
  try {
    if (!cnn_) core::Raise(kObjectNotSet, kAInfoSource);
    const std::string table = std::string(VarTypeFunctions::GetDataTableName(VarType)) + "_I";
    const std::string where = " where varid=? and datestamp=?";
    Command select = TextCommand(*cnn_, "select * from " + table + where);
    select.CreateParameter("varid", adInteger, adParamInput, 0, varid);
    select.CreateParameter("datestamp", adDate, adParamInput, 0, DateStamp);
    Recordset row;
    row.Open(select);
    // A new row also needs its key columns, which go first in the insert.
    const bool exists = row.RecordCount() > 0;

    std::vector<ColumnSetting> columns;
    if (!exists) {
      columns.push_back({"datestamp", adDate, DateStamp});
      columns.push_back({"varid", adInteger, varid});
    }
    // The audit columns are set before the fields, so a field naming one of them replaces it
    // through SetColumn.
    columns.push_back({"audituser", adVarChar, CommonGlobals::GetAuditUserName()});
    columns.push_back({"audittimestamp", adDate, TimeUtils::GetServerNow()});
    const std::vector<std::string> keys = ainfo.Keys();
    for (const std::string& key : keys) {
      // whenKey and whenValue name the field in progress for the error dump. They are cleared
      // after the loop so a later failure blames no field.
      whenKey = key;
      whenValue = ainfo.item(key).Text();
      // A field names a column of the table; one that names none is refused before anything
      // is written, as the row's own field lookup would refuse it.
      if (!row.HasField(key))
        throw DbException(dberr::kItemNotFound,
                          "Item cannot be found in the collection "
                          "corresponding to the requested name or "
                          "ordinal: " +
                              key);
      const Field field = row.Fields(key);
      // The field's text is converted to its column's type; for example "12.5" for a numeric
      // column binds as the double 12.5.
      auto [type, value] = ColumnValue(whenValue, field.Type());
      // The name is quoted exactly as the table reported it, so a key "note" for a column reported
      // as Note becomes "\"Note\"".
      SetColumn(columns, {QuotedName(field.Name()), type, std::move(value)});
    }
    whenKey.clear();
    whenValue.clear();

    std::string sql;
    if (exists) {
      // Columns audituser, audittimestamp and "Temp" give "update T_I set audituser=?,
      // audittimestamp=?, "Temp"=? where varid=? and datestamp=?".
      for (const ColumnSetting& c : columns) sql += (sql.empty() ? "" : ", ") + c.column + "=?";
      sql = "update " + table + " set " + sql + where;
    } else {
      std::string names, marks;
      for (const ColumnSetting& c : columns) {
        names += (names.empty() ? "" : ", ") + c.column;
        marks += marks.empty() ? "?" : ", ?";
      }
      sql = "insert into " + table + " (" + names + ") values (" + marks + ")";
    }
    Command save = TextCommand(*cnn_, sql);
    // Parameters follow the column list, and the two where parameters come last, in the order of
    // the placeholders.
    for (const ColumnSetting& c : columns) save.CreateParameter(c.column, c.type, adParamInput, 0, c.value);
    if (exists) {
      save.CreateParameter("where_varid", adInteger, adParamInput, 0, varid);
      save.CreateParameter("where_datestamp", adDate, adParamInput, 0, DateStamp);
    }
    if (!testMode_) save.Execute();

    // Counts the ainfo keys. In test mode the physical count stays 0, as WriteToVornKrym set it.
    const auto count = static_cast<std::int16_t>(keys.size());
    lastWriteAInfoLogical_ = count;
    if (!testMode_) lastWriteAInfoPhysical_ = count;
    const std::string line =
        testMode_ ? "(Test) Wrote Additional Info [Field] Value :" : "Wrote Additional Info [Field] Value :";
    // The values are logged only after the statement ran (or in test mode would have run).
    for (const std::string& key : keys) Log(line + " [" + key + "] " + ainfo.item(key).Text(), 5);
    return true;
  } catch (const std::exception& e) {
    // The frame and context lines log at level 9 and the error lines at level 0.
    Log(prefix + " Error Handler dump BEGIN --------------------------", 9);
    Log(prefix + " WHEN_KEY = " + whenKey + ", WHEN_VALUE = " + whenValue, 9);
    Log(prefix + " WHEN_FACILID = " + facilID_ + ", WHEN_VARID = " + std::to_string(varid) +
            ", WHEN_DATESTAMP = " + DateStamp.GeneralText(),
        9);
    Log(std::string(kAInfoSource) + ": Generic Error # " + std::to_string(ErrorNumber(e)) + " - '" +
            ErrorDescription(e) + " ' occured",
        0);
    if (cnn_) {
      const std::vector<DbError>& errors = cnn_->Errors();
      // Each driver error is logged with its index in the connection's list.
      for (std::size_t i = 0; i < errors.size(); ++i)
        Log(std::string(kAInfoSource) + ": Connection Error (" + std::to_string(i) + ") # " +
                std::to_string(errors[i].Number()) + " - '" + core::OutsideText(errors[i].Description()) + " ' occured",
            0);
    }
    if (ainfo.Count() > 0)
      for (const std::string& key : ainfo.Keys())
        Log(std::string(kAInfoSource) + ": HASH_DUMP : " + key + " = " + ainfo.item(key).Text(), 9);
    Log(prefix + " Error Handler dump END   --------------------------", 9);
    return false;
  }
}

bool CommonFacilityWriter::LogbookExists(std::int32_t id) {
  // A failed lookup throws rather than answering false, so a logbook that cannot be checked is
  // never taken as missing.
  if (!cnn_) core::Raise(kObjectNotSet, "CommonFacilityWriter.LogbookExists");
  // Only a row that is not there says no: a question that fails is no answer.
  Command cmd = TextCommand(*cnn_, "select id from logbook where id=?");
  cmd.CreateParameter("id", adInteger, adParamInput, 0, id);
  Recordset rs;
  rs.Open(cmd);
  return rs.RecordCount() > 0;
}

bool CommonFacilityWriter::WriteToLogbook(std::int32_t InLogBookID, core::Date InDateStamp, core::Date InTimeStamp,
                                          const std::string& InComment, const std::int32_t& InDefaultLogBookId,
                                          const std::string& InGuard) {
  // The step tells, in the error line, how far the note got.
  lastFailure_ = Failure{};
  // Only the failure and the skip flag are reset here, not the other result fields.
  lastWriteSkipped_ = false;
  std::int16_t step = 1;
  const char* table = kLogbookTable;  // what a failure names
  try {
    step = 2;
    if (core::Trim(InComment).empty()) {
      step = 3;
      // A blank note succeeds without a write and without marking a skip.
      return true;
    }
    // The note is compared as it is stored, apostrophes and blanks included, and the date as a date.
    step = 4;
    const char* const duplicateSql =
        "select id from logbookentries where \"comment\" = ? and datestamp = ? and lbid = ?";
    step = 42;
    // The result is not used. With no connection at all, the check below raises 91.
    EnsureConnection();  // without a connection the query below fails
    step = 5;
    if (!cnn_) core::Raise(kObjectNotSet, "CommonFacilityWriter.WriteToLogbook");
    // The logbook the note goes to is decided before the duplicate check: a note that an earlier
    // run stored under the default logbook (or 0) is looked for there. A logbook that cannot be
    // looked up fails the note's write: it goes nowhere else.
    std::int32_t lbid = 0;
    std::int16_t lbidStep = 19;
    // While the logbooks are looked up, a failure names the logbooks table.
    table = kLogbooksTable;
    // The note goes to InLogBookID when it exists, else to the default logbook, else to 0.
    // lbidStep records which choice was made (17, 18 or 19) for the error line.
    if (LogbookExists(InLogBookID)) {
      lbid = InLogBookID, lbidStep = 17;
    } else if (LogbookExists(InDefaultLogBookId)) {
      lbid = InDefaultLogBookId, lbidStep = 18;
    }
    table = kLogbookTable;
    Command duplicate = TextCommand(*cnn_, duplicateSql);
    // The note is bound untrimmed, so only an exact copy, whitespace included, counts as a
    // duplicate.
    duplicate.CreateParameter("comment", adVarWChar, adParamInput, 0, InComment);
    duplicate.CreateParameter("datestamp", adDate, adParamInput, 0, InDateStamp);
    duplicate.CreateParameter("lbid", adInteger, adParamInput, 0, lbid);
    Recordset found;
    found.Open(duplicate);
    step = 6;
    if (found.RecordCount() > 0) {
      step = 7;
      CommonGlobals::ShowStatus("Comment Already Exists! Skipping it's import.", 4);
      lastWriteSkipped_ = true;  // nothing went into the table
      return true;
    }
    step = 8;
    found.Close();

    step = 9;
    // The connection is probed again before the insert; as above, its answer is not used.
    EnsureConnection();
    step = 10;
    const char* const insertSql =
        "insert into logbookentries (\"comment\", \"timestamp\", datestamp, lbid, audituser, audittimestamp) "
        "values (?, ?, ?, ?, ?, ?)";
    step = 11;
    if (!cnn_) core::Raise(kObjectNotSet, "CommonFacilityWriter.WriteToLogbook");
    Command insert = TextCommand(*cnn_, insertSql);
    step = 12;  // the new row is the insert's parameters
    step = 13;
    insert.CreateParameter("comment", adVarWChar, adParamInput, 0, InComment);
    step = 14;
    insert.CreateParameter("timestamp", adDate, adParamInput, 0, InTimeStamp);
    step = 15;
    insert.CreateParameter("datestamp", adDate, adParamInput, 0, InDateStamp);
    step = 16;  // the logbook ids were checked for the duplicate query
    // From here the error line's number tells which logbook was chosen.
    step = lbidStep;
    insert.CreateParameter("lbid", adInteger, adParamInput, 0, lbid);
    step = 20;
    // The guard is trimmed and bound as text of at most 50.
    insert.CreateParameter("audituser", adVarChar, adParamInput, 50, core::Trim(InGuard));
    step = 21;
    // The audit time comes from the program's clock, while the additional info uses the server's
    // time.
    insert.CreateParameter("audittimestamp", adDate, adParamInput, 0, Program().clock->Now());
    step = 22;
    insert.Execute();
    step = 23;  // nothing stays open: the insert returns no rows
    step = 24;
    step = 25;
    return true;
  } catch (const std::exception& e) {
    // The step number follows the description directly, as in "... descriptionError No. 22".
    CommonGlobals::ShowStatus("Error in WriteToLogbook: " + std::to_string(ErrorNumber(e)) + " - " +
                                  ErrorDescription(e) + "Error No. " + std::to_string(step),
                              0);
    // The failure names the logbook entries table, or the logbooks table when the lookup failed.
    Failed(e, table);
    return false;
  }
}
