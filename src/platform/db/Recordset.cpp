/*
 * Recordset methods keep a copied ResultTable and a row index into it. Both Open overloads get a
 * table, from Link::Run or from RowSource::Rows, and move-assign a fresh Recordset built on it, so
 * a null table leaves the recordset closed and row_ starts again at 0. Every navigation call goes
 * through RecordCount and so through Table(), which throws ObjectClosed while closed. Fields
 * builds a Field from the table, the current row and the column.
 */
#include "platform/db/Recordset.h"

#include "platform/db/DbException.h"
#include "platform/db/Link.h"
#include "platform/db/LinkOwner.h"
#include "platform/db/ResultTable.h"
#include "platform/db/RowSource.h"

namespace platform::db {

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

// Row 0 is current at once; for an empty table 0 equals RecordCount, so Eof is already true.
Recordset::Recordset(std::unique_ptr<ResultTable> table) : table_(std::move(table)), row_(0) {}

void Recordset::Open(const std::string& source, LinkOwner& connection, CommandTypeEnum options) {
  // The check comes before anything runs; if Run throws, *this is left as it was, still closed.
  if (table_) throw DbException::ObjectOpen();
  // No parameters, the link's commandTimeout, no affected count and no sink, so every row is
  // copied into the table.
  Link& link = *connection.SharedLink();
  *this = Recordset(link.Run(options, source, {}, link.commandTimeout, nullptr, nullptr));
}

void Recordset::Open(RowSource& command) {
  if (table_) throw DbException::ObjectOpen();
  *this = Recordset(command.Rows());
}

void Recordset::Close() noexcept {
  table_.reset();
  row_ = 0;
}

ObjectStateEnum Recordset::State() const { return table_ ? adStateOpen : adStateClosed; }

const ResultTable& Recordset::Table() const {
  if (!table_) throw DbException::ObjectClosed();
  return *table_;
}

long Recordset::RecordCount() const { return static_cast<long>(Table().rows.size()); }

// With 3 rows, row_ 3 is EOF; row_ 2 is the last row.
bool Recordset::Eof() const { return row_ >= RecordCount(); }

bool Recordset::Bof() const {
  // An empty result is at both ends at once.
  return row_ < 0 || RecordCount() == 0;
}

void Recordset::MoveFirst() {
  if (RecordCount() == 0) throw DbException::NoCurrentRecord();
  row_ = 0;
}

void Recordset::MoveLast() {
  if (RecordCount() == 0) throw DbException::NoCurrentRecord();
  row_ = RecordCount() - 1;
}

void Recordset::MoveNext() {
  // From the last row (row_ 2 of 3) this reaches 3, EOF; a second call throws.
  if (Eof()) throw DbException::NoCurrentRecord();
  ++row_;
}

void Recordset::MovePrevious() {
  // From row 0 this reaches -1, BOF; from EOF it steps back onto the last row.
  if (row_ < 0 || RecordCount() == 0) throw DbException::NoCurrentRecord();
  --row_;
}

// row_ 1 reads as position 2.
long Recordset::AbsolutePosition() const { return Bof() || Eof() ? 0 : row_ + 1; }

int Recordset::FieldCount() const { return static_cast<int>(Table().columns.size()); }

Field Recordset::Fields(int index) const {
  // FieldCount throws ObjectClosed first when closed, so table_ is set below.
  if (index < 0 || index >= FieldCount()) throw DbException::ItemNotFound(std::to_string(index));
  return Field(table_, row_, index);
}

Field Recordset::Fields(std::string_view name) const {
  // Find ignores case and returns the first of duplicate names.
  const int i = Table().Find(name);
  if (i < 0) throw DbException::ItemNotFound(std::string(name));
  return Field(table_, row_, i);
}

bool Recordset::HasField(std::string_view name) const { return Table().Find(name) >= 0; }

}  // namespace platform::db
