/*
 * Implements the daily value layer over four stored procedures. Connect only records each
 * procedure's name and parameter table, and a command is prepared on its first use. Every member
 * first checks that Connect ran, then fills its inputs by name and executes. SeekDateVarId reads
 * the found row back from the output parameters. SetStatus combines a seek and a write: it reads
 * the stored row and writes it back with only the status changed.
 */
#include "import/writers/DatatblInt.h"

#include <cmath>
#include <limits>

#include "core/RuntimeError.h"
#include "foundation/CommonGlobalsConnections.h"
#include "import/writers/ProcedureCommand.h"

using namespace platform::db;

namespace {
// The error number RequireConnected raises when a member is called before Connect.
constexpr int kObjectNotSet = 91;

// The outputs of seekddatevarid, which returns no date.
constexpr ProcedureCommand::ValueSeekOutputs kSeek = {"varid_5",   nullptr,          "curvalue_3", "textvalue_4",
                                                      "audituser", "audittimestamp", "status",     "forced"};

// The procedures' parameters, in the order they are bound.
constexpr ProcedureCommand::Param kSeekParams[] = {
    {"datestamp_1", adDate, adParamInput, 0},     {"varid_2", adInteger, adParamInput, 0},
    {"curvalue_3", adDouble, adParamOutput, 0},   {"textvalue_4", adVarWChar, adParamOutput, 255},
    {"varid_5", adInteger, adParamOutput, 0},     {"audituser", adVarChar, adParamOutput, 50},
    {"audittimestamp", adDate, adParamOutput, 0}, {"forced", adInteger, adParamOutput, 0},
    {"status", adInteger, adParamOutput, 0}};

constexpr ProcedureCommand::Param kDeleteParams[] = {{"date", adDate, adParamInput, 0},
                                                     {"varid", adInteger, adParamInput, 0},
                                                     {"audituser", adVarChar, adParamInput, 50}};

// Parameters are bound by position in the order of each table, so the order must match the
// procedure's own list; the names only let Run fill them.
constexpr ProcedureCommand::Param kWriteParams[] = {
    {"date", adDate, adParamInput, 0},          {"varid", adInteger, adParamInput, 0},
    {"value", adDouble, adParamInput, 0},       {"textvalue", adVarWChar, adParamInput, 255},
    {"audituser", adVarChar, adParamInput, 50}, {"status", adInteger, adParamInput, 0}};

constexpr ProcedureCommand::Param kSetForcedParams[] = {{"date", adDate, adParamInput, 0},
                                                        {"varid", adInteger, adParamInput, 0},
                                                        {"audituser", adVarChar, adParamInput, 50},
                                                        {"forced", adInteger, adParamInput, 0}};

}  // namespace

// Nothing reaches the database here: each OnDemand only keeps the connection, the procedure name
// and its table. Calling Connect again replaces all four with unprepared ones.
void DatatblInt::Connect(Connection& aCNN) {
  seek_ = ProcedureCommand::OnDemand(aCNN, "seekddatevarid", kSeekParams);
  delete_ = ProcedureCommand::OnDemand(aCNN, "deletedtbl", kDeleteParams);
  write_ = ProcedureCommand::OnDemand(aCNN, "writedtbl", kWriteParams);
  setForced_ = ProcedureCommand::OnDemand(aCNN, "SETFORCED", kSetForcedParams);
  connected_ = true;
}

// Every public member calls this before touching a command.
void DatatblInt::RequireConnected() const {
  if (!connected_) core::Raise(kObjectNotSet, "DatatblInt");
}

void DatatblInt::SeekDateVarId(core::Date DateValue, std::int32_t varid, double& value, std::string& TEXTVALUE,
                               core::Value* AUDITUSER, core::Value* AUDITTIMESTAMP, core::Value* FORCED,
                               core::Value* STATUS) {
  RequireConnected();
  ProcedureCommand::Run(seek_.Get(), {{"datestamp_1", DateValue}, {"varid_2", varid}});
  // This is set after Run, so a driver error leaves FORCED as the caller had it. With no row it
  // reads 0, and with a row TakeValueRow overwrites it.
  if (FORCED) *FORCED = std::int32_t{0};
  // The seek has no date output, hence the nullptr. NoMatch changes only when TakeValueRow
  // returns, so an output that cannot be read leaves the previous result.
  noMatch_ = !ProcedureCommand::TakeValueRow(seek_.Get(), kSeek, nullptr, value, TEXTVALUE, AUDITUSER, AUDITTIMESTAMP,
                                             STATUS, FORCED);
}

void DatatblInt::deletedtbl(core::Date DateValue, std::int32_t varid) {
  RequireConnected();
  // The audit user comes from the module globals, not from the caller.
  ProcedureCommand::Run(delete_.Get(),
                        {{"date", DateValue}, {"varid", varid}, {"audituser", CommonGlobals::GetAuditUserName()}});
}

void DatatblInt::WriteData(core::Date DateValue, std::int32_t varid, double value, const std::string& TEXTVALUE,
                           const std::string& Guard, std::int32_t STATUS) {
  RequireConnected();
  // Guard goes into the audituser parameter, so the row records the value's own user.
  ProcedureCommand::Run(write_.Get(), {{"date", DateValue},
                                       {"varid", varid},
                                       {"value", value},
                                       {"textvalue", TEXTVALUE},
                                       {"audituser", Guard},
                                       {"status", STATUS}});
}

void DatatblInt::SetForced(core::Date DateValue, std::int32_t varid, std::int32_t FORCED) {
  RequireConnected();
  ProcedureCommand::Run(
      setForced_.Get(),
      {{"date", DateValue}, {"varid", varid}, {"audituser", CommonGlobals::GetAuditUserName()}, {"forced", FORCED}});
}

void DatatblInt::SetStatus(core::Date DateValue, std::int32_t varid, std::int32_t STATUS) {
  // A row whose value is Null leaves the value as it is here: it cannot be written back.
  double value = std::numeric_limits<double>::quiet_NaN();
  std::string text;
  core::Value user, stamp, forced, stored;
  // Argument order puts FORCED before STATUS, so forced receives the forced flag and stored the
  // status. This seek also updates NoMatch for the caller.
  SeekDateVarId(DateValue, varid, value, text, &user, &stamp, &forced, &stored);
  // A Null stored status equals nothing, so it is left alone like an equal one.
  if (NoMatch() || std::isnan(value) || stored.IsNull() || stored.Equals(core::Value(STATUS))) return;
  // The value and text just read are written back with the new status. The audit user becomes the
  // module's, not the one read into user.
  WriteData(DateValue, varid, value, text, CommonGlobals::GetAuditUserName(), STATUS);
}
