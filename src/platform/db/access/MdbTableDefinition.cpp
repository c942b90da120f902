/*
 * Checks one table's definition pages and page maps with bounds-checked page reads, then has
 * libmdb read the same definition and copies its column data into MdbColumnLayout entries. The
 * constructor runs ReadDefinition, CheckColumns, CheckUsageMap and Load in that order, so libmdb
 * is called only after the chained definition pages, the column-name area and both map rows are
 * known to lie inside the file. The column count checked by CheckColumns is compared with libmdb's
 * own count in Load. table_ holds libmdb's definition for NextPage and is freed by the destructor.
 */
#include "platform/db/access/MdbTableDefinition.h"

#include <cstdio>
#include <unordered_set>

#include "platform/db/access/MdbDamage.h"

namespace platform::db::access {

namespace {

// Definitions longer than this many pages are not believed (a table of 255 columns with long
// names and many indexes fills a few).
constexpr std::size_t kMostDefinitionPages = 64;

// Maps libmdb type codes to kinds; any code not listed becomes Other.
MdbColumnKind KindOf(int type) {
  switch (type) {
    case MDB_BOOL:
      return MdbColumnKind::Boolean;
    case MDB_BYTE:
      return MdbColumnKind::Byte;
    case MDB_INT:
      return MdbColumnKind::Integer;
    case MDB_LONGINT:
      return MdbColumnKind::Long;
    case MDB_MONEY:
      return MdbColumnKind::Currency;
    case MDB_FLOAT:
      return MdbColumnKind::Single;
    case MDB_DOUBLE:
      return MdbColumnKind::Double;
    case MDB_DATETIME:
      return MdbColumnKind::DateTime;
    case MDB_BINARY:
      return MdbColumnKind::Binary;
    case MDB_TEXT:
      return MdbColumnKind::Text;
    case MDB_OLE:
      return MdbColumnKind::Ole;
    case MDB_MEMO:
      return MdbColumnKind::Memo;
    case MDB_REPID:
      return MdbColumnKind::Guid;
    case MDB_NUMERIC:
      return MdbColumnKind::Numeric;
    default:
      return MdbColumnKind::Other;
  }
}

// For these kinds the stored size comes from StoredSizeOf; Text, Memo, Ole, Binary and Other take
// libmdb's column size instead.
bool KnownFixedKind(MdbColumnKind kind) {
  return kind != MdbColumnKind::Text && kind != MdbColumnKind::Memo && kind != MdbColumnKind::Ole &&
         kind != MdbColumnKind::Binary && kind != MdbColumnKind::Other;
}

}  // namespace

MdbTableDefinition::MdbTableDefinition(MdbHandle* mdb, const MdbPageFile& file, const std::string& name,
                                       std::uint32_t definitionPage)
    : mdb_(mdb), file_(file), name_(name), definitionPage_(definitionPage) {
  const std::vector<std::uint8_t> definition = ReadDefinition();
  CheckColumns(definition);
  CheckUsageMap(definition);
  Load();
}

MdbTableDefinition::~MdbTableDefinition() {
  if (table_ != nullptr) mdb_free_tabledef(table_);
}

std::vector<std::uint8_t> MdbTableDefinition::ReadDefinition() const {
  std::vector<std::uint8_t> definition;
  std::vector<std::uint8_t> page;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t at = definitionPage_;
  while (true) {
    // The first page is the starting page, before any page has been recorded.
    const bool first = at == definitionPage_ && seen.empty();
    if (first && at == 0) throw MdbDamage(at, "the catalog places the table's definition on page 0");
    // A page met twice, or more than kMostDefinitionPages pages, means the chain does not end.
    if (at == 0 || !seen.insert(at).second || seen.size() > kMostDefinitionPages) {
      throw MdbDamage(at, "the table definition does not end (it goes on to page " + std::to_string(at) + ")");
    }
    file_.Read(at, page);
    if (page[0] != kPageTableDefinition) {
      throw MdbDamage(
          at, (first ? "the table definition page is of type " : "the table definition goes on to a page of type ") +
                  HexByte(page[0]) + ", not " + HexByte(kPageTableDefinition));
    }
    // The first page is kept whole so that layout offsets, counted from a page's start, index the
    // joined bytes directly.
    definition.insert(definition.end(), page.begin() + (first ? 0 : 8), page.end());
    // Bytes 4 to 7 name the next definition page; 0 ends the chain.
    const std::uint32_t next = Get32(page.data() + 4);
    if (next == 0) return definition;
    at = next;
  }
}

void MdbTableDefinition::CheckColumns(const std::vector<std::uint8_t>& definition) {
  const MdbLayout& layout = file_.Layout();
  const std::uint8_t* d = definition.data();
  // The variable-column count is in the two bytes just before the column count.
  columnCount_ = Get16(d + layout.tdefColumnCount);
  variableColumns_ = Get16(d + layout.tdefColumnCount - 2);
  const std::uint64_t realIndexes = Get32(d + layout.tdefRealIndexCount);
  if (columnCount_ == 0 || columnCount_ > MDB_MAX_COLS || variableColumns_ > columnCount_) {
    throw MdbDamage(definitionPage_, "the table definition declares " + std::to_string(columnCount_) + " columns, " +
                                         std::to_string(variableColumns_) + " of variable length");
  }
  // Names begin after the fixed header, the real-index entries and the column entries. This is
  // computed in 64 bits so that a forged 32-bit index count cannot wrap: for example, start 100, 2
  // indexes of 12 and 3 columns of 25 give 199.
  std::uint64_t at = layout.tdefColumnsStart + realIndexes * layout.tdefRealIndexSize +
                     static_cast<std::uint64_t>(columnCount_) * layout.tdefColumnSize;
  const std::uint32_t lengthSize = layout.jet3 ? 1 : 2;
  // The names follow the columns' entries, each after its length.
  for (std::uint32_t i = 0; i < columnCount_ && at + lengthSize <= definition.size(); ++i) {
    at += lengthSize + (layout.jet3 ? d[at] : Get16(d + at));
    if (i + 1 == columnCount_ && at <= definition.size()) return;
  }
  throw MdbDamage(definitionPage_, "the table definition ends before its columns do");
}

std::uint32_t MdbTableDefinition::CheckMapRow(std::uint32_t pointer, const char* which,
                                              std::vector<std::uint8_t>& row) const {
  const MdbLayout& layout = file_.Layout();
  const std::uint32_t page = pointer >> 8;
  // Same packing as other row pointers: the page in the upper 24 bits, the row in the low byte.
  const std::uint32_t slot = pointer & 0xff;
  const std::string says = std::string("the table's ") + which + " points to row " + std::to_string(slot) +
                           " of page " + std::to_string(page);
  if (page == 0) throw MdbDamage(definitionPage_, says);
  try {
    file_.Read(page, row);
  } catch (const MdbDamage& d) {
    throw MdbDamage(page, says + ", but " + d.what());
  }
  const std::uint8_t* p = row.data();
  const std::uint32_t rows = layout.RowCount(p);
  // The row table's end is checked before RowSpan reads its entries.
  if (slot >= rows || layout.RowTableEnd(rows) > layout.pageSize) {
    throw MdbDamage(page, says + ", which holds " + std::to_string(rows) + " rows");
  }
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  if (!layout.RowSpan(p, slot, start, end)) {
    throw MdbDamage(page, says + ", which does not fit its page");
  }
  // The tail is erased first because erasing the head would shift end; row is left holding only
  // the row's bytes.
  row.erase(row.begin() + end, row.end());
  row.erase(row.begin(), row.begin() + start);
  return end - start;
}

// A map is a bitmap of pages (kind 0: a first page, then the bits), or a list of map pages
// (kind 1: pages of type 0x05 whose bits cover the file in turn).
void MdbTableDefinition::CheckUsageMap(const std::vector<std::uint8_t>& definition) const {
  const MdbLayout& layout = file_.Layout();
  std::vector<std::uint8_t> map;
  const std::uint32_t size = CheckMapRow(Get32(definition.data() + layout.tdefUsageMap), "page map", map);
  // Kind 0 needs the kind byte and a 4-byte first page; an empty row or a kind above 1 is refused.
  if (size < 1 || (map[0] == 0 && size < 5) || map[0] > 1) {
    throw MdbDamage(Get32(definition.data() + layout.tdefUsageMap) >> 8,
                    "the table's page map is of no known kind (" + std::to_string(size) + " bytes" +
                        (size > 0 ? ", kind " + std::to_string(map[0]) : std::string()) + ")");
  }
  if (map[0] == 1) {
    std::vector<std::uint8_t> page;
    // After the kind byte come 4-byte page numbers: 21 bytes hold 5, and a partial trailing entry
    // is ignored. A zero entry is skipped.
    for (std::uint32_t k = 0; k < (size - 1) / 4; ++k) {
      const std::uint32_t mapPage = Get32(map.data() + 1 + 4 * k);
      if (mapPage == 0) continue;
      try {
        file_.Read(mapPage, page);
      } catch (const MdbDamage& d) {
        throw MdbDamage(mapPage, "the table's page map names page " + std::to_string(mapPage) + ", but " + d.what());
      }
      if (page[0] != kPageUsageMap) {
        throw MdbDamage(mapPage, "the table's page map names page " + std::to_string(mapPage) + ", which is of type " +
                                     HexByte(page[0]) + ", not a map page");
      }
    }
  }
  std::vector<std::uint8_t> freeMap;
  // The free-space map is only checked to name a row that exists; its contents are not examined.
  CheckMapRow(Get32(definition.data() + layout.tdefFreeMap), "free-space map", freeMap);
}

void MdbTableDefinition::Load() {
  entry_.mdb = mdb_;
  entry_.object_type = MDB_TABLE;
  entry_.table_pg = definitionPage_;
  // The name is cut to fit entry_.object_name and always ends with a terminator.
  std::snprintf(entry_.object_name, sizeof entry_.object_name, "%s", name_.c_str());
  // libmdb keeps the last page it read and would not read it again: the file may have changed.
  mdb_->cur_pg = 0;
  table_ = mdb_read_table(&entry_);
  // libmdb's column count must match the one checked here, since the name walk in CheckColumns was
  // bounded by columnCount_.
  if (table_ == nullptr || mdb_read_columns(table_) == nullptr || table_->num_cols != columnCount_ ||
      table_->columns->len != columnCount_) {
    throw MdbDamage(definitionPage_, "the table definition cannot be read");
  }
  const bool jet3 = file_.Layout().jet3;
  for (std::uint32_t i = 0; i < columnCount_; ++i) {
    const auto* c = static_cast<const ::MdbColumn*>(g_ptr_array_index(table_->columns, i));
    MdbColumnLayout layout;
    layout.column.name = c->name;
    layout.column.kind = KindOf(c->col_type);
    // Only Long columns can be marked auto-number.
    layout.column.autoNumber = c->is_long_auto != 0 && layout.column.kind == MdbColumnKind::Long;
    // Outside Jet 3 the stored size is halved: a col_size of 100 gives 50.
    if (layout.column.kind == MdbColumnKind::Text) layout.column.size = jet3 ? c->col_size : c->col_size / 2;
    layout.number = static_cast<std::uint16_t>(c->col_num);
    layout.fixed = c->is_fixed != 0;
    layout.fixedOffset = static_cast<std::uint16_t>(c->fixed_offset);
    layout.fixedSize =
        KnownFixedKind(layout.column.kind) ? StoredSizeOf(layout.column.kind) : static_cast<std::uint16_t>(c->col_size);
    layout.varIndex = static_cast<std::uint16_t>(c->var_col_num);
    layout.scale = c->col_scale;
    columns_.push_back(std::move(layout));
  }
}

std::uint32_t MdbTableDefinition::NextPage(std::uint32_t after) const {
  const gint32 next = mdb_map_find_next(mdb_, table_->usage_map, static_cast<unsigned>(table_->map_sz), after);
  // A negative result from libmdb is an unreadable map; otherwise 0 means no page is left.
  if (next < 0) throw MdbDamage(definitionPage_, "the table's page map cannot be read");
  return static_cast<std::uint32_t>(next);
}

}  // namespace platform::db::access
