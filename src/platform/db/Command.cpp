/*
 * Command keeps its parameters and a weak reference to its connection's Link. Each run collects
 * the parameter pointers in creation order and hands them, with the type, text and timeout, to the
 * link.
 */
#include "platform/db/Command.h"

#include "platform/db/ConnectionStringParts.h"
#include "platform/db/DbException.h"
#include "platform/db/Link.h"
#include "platform/db/ResultTable.h"

namespace platform::db {

Command::Command() = default;
Command::~Command() = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(Command&&) noexcept = default;

void Command::ActiveConnection(Connection& connection) { link_ = connection.SharedLink(); }

bool Command::HasActiveConnection() const { return !link_.expired(); }

int Command::CommandTimeout() const {
  if (timeout_ >= 0) return timeout_;
  auto link = link_.lock();
  // An unset timeout (-1) follows the connection; if the link is gone, 30 seconds apply.
  return link ? link->commandTimeout : 30;
}

// Negative values become 0 (no limit), so once set the timeout can no longer go back to following
// the connection.
void Command::CommandTimeout(int seconds) { timeout_ = seconds < 0 ? 0 : seconds; }

Parameter& Command::CreateParameter(std::string name, DataTypeEnum type, ParameterDirectionEnum direction,
                                    long size, core::Value value) {
  // Each Parameter lives behind its own pointer, so the returned reference stays valid as more are
  // appended.
  params_.push_back(std::make_unique<Parameter>(std::move(name), type, direction, size, std::move(value)));
  return *params_.back();
}

Parameter& Command::Parameters(std::string_view name) {
  return const_cast<Parameter&>(static_cast<const Command&>(*this).Parameters(name));
}

const Parameter& Command::Parameters(std::string_view name) const {
  for (const auto& p : params_) {
    // Names are compared ignoring case, and the first match wins.
    if (ConnectionStringParts::SameName(p->Name(), name)) return *p;
  }
  throw DbException::ItemNotFound(std::string(name));
}

Parameter& Command::Parameters(int index) {
  if (index < 0 || index >= ParameterCount()) throw DbException::ItemNotFound(std::to_string(index));
  return *params_[static_cast<size_t>(index)];
}

Recordset Command::Execute(long* recordsAffected) { return Recordset(Run(recordsAffected, nullptr)); }

void Command::Execute(const RowSink& sink) { Run(nullptr, &sink); }

std::unique_ptr<ResultTable> Command::Rows() { return Run(nullptr, nullptr); }

std::unique_ptr<ResultTable> Command::Run(long* recordsAffected, const RowSink* sink) {
  auto link = link_.lock();
  // The link expires once the connection is closed or destroyed; the command never keeps it alive.
  if (!link) throw DbException::ConnectionUnusable();
  std::vector<Parameter*> params;
  params.reserve(params_.size());
  for (auto& p : params_) params.push_back(p.get());
  return link->Run(type_, text_, params, CommandTimeout(), recordsAffected, sink);
}

}  // namespace platform::db
