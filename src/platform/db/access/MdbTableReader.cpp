/*
 * Reads one table's rows out of the pages of an Access file and turns each into a row of core
 * values. Read walks the table's page chain, loads each page into page_ and checks it with
 * CheckDataPage. For each live row it takes the bounds from RowBounds and follows a moved row
 * through Follow, which reads other pages into moved_. It then splits the row with splitter_ into
 * fields_ and hands what Convert makes of it to the sink. page_, moved_, fields_ and bytes_ are
 * reused for every row, so a Place and the spans in fields_ hold only until the next row is read.
 */
#include "platform/db/access/MdbTableReader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/db/access/MdbDamage.h"

namespace platform::db::access {

// Load copies bytes in host order, so it reads the file's numbers right only on a little-endian
// host.
static_assert(std::endian::native == std::endian::little, "Jet stores numbers little-endian, as this host does");

namespace {

// A row moved more often than this in a chain of pointers is not believed.
constexpr int kMostMoves = 8;

// memcpy lets p be unaligned for T; Convert checks the field holds StoredSizeOf bytes before any
// Load reads it.
template <typename T>
T Load(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// A scaled decimal: a sign byte, then a 128-bit whole number as four 32-bit words, the most
// significant first.
double NumericValue(const std::uint8_t* p, int scale) {
  // Reads 17 bytes: the sign at p[0], then words at p+1, p+5, p+9 and p+13. A whole of 12345 with
  // scale 2 gives 123.45, or -123.45 when the top bit of p[0] is set.
  long double whole = 0;
  for (int word = 0; word < 4; ++word) whole = whole * 4294967296.0L + Get32(p + 1 + 4 * word);
  const long double value = whole / std::pow(10.0L, scale);
  return static_cast<double>((p[0] & 0x80) != 0 ? -value : value);
}

}  // namespace

MdbTableReader::MdbTableReader(const MdbPageFile& file, const MdbTableDefinition& table, const MdbTextDecoder& text)
    : file_(file),
      table_(table),
      text_(text),
      splitter_(file.Layout(), table.Columns(), table.HasVariableColumns()),
      longValues_(file) {}

// Rejects a page whose type byte is not kPageData or whose owner, the 32-bit value at byte 4, is
// not this table's definition page, then one whose row table would run past the page end; says
// begins each message, so callers end it with a space.
void MdbTableReader::CheckDataPage(const std::vector<std::uint8_t>& page, std::uint32_t number,
                                   const std::string& says) const {
  const MdbLayout& layout = file_.Layout();
  const std::uint32_t owner = Get32(page.data() + 4);
  if (page[0] != kPageData || owner != table_.DefinitionPage()) {
    throw MdbDamage(number, says + "is no data page of this table (its type is " + HexByte(page[0]) +
                                (page[0] == kPageData ? ", its owner page " + std::to_string(owner) : std::string()) +
                                ")");
  }
  const std::uint32_t rows = layout.RowCount(page.data());
  if (layout.RowTableEnd(rows) > layout.pageSize) {
    throw MdbDamage(number, says + "claims " + std::to_string(rows) + " rows, more than fit in a page");
  }
}

std::pair<std::uint32_t, std::uint32_t> MdbTableReader::RowBounds(const std::vector<std::uint8_t>& page,
                                                                  std::uint32_t number, std::uint32_t row) const {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  // A row RowSpan rejects and a row of zero bytes both throw, the message giving whatever start
  // and end RowSpan left.
  if (!file_.Layout().RowSpan(page.data(), row, start, end) || start == end) {
    throw MdbDamage(number, "row " + std::to_string(row) + " does not fit its page (it would run from byte " +
                                std::to_string(start) + " to byte " + std::to_string(end) + ")");
  }
  return {start, end};
}

// Each hop reads the 4-byte pointer at the row's start: its high 24 bits give the page and its low
// 8 bits the row, so 0x00001203 points to row 3 of page 18. A row still moved after kMostMoves
// hops throws, which also stops a cycle of pointers.
MdbTableReader::Place MdbTableReader::Follow(Place from) {
  const MdbLayout& layout = file_.Layout();
  for (int moves = 0; moves < kMostMoves; ++moves) {
    const std::string says = "row " + std::to_string(from.row) + " of page " + std::to_string(from.number);
    if (from.end - from.start < 4) throw MdbDamage(from.number, says + " was moved, but its pointer is cut short");
    const std::uint32_t pointer = Get32(from.page->data() + from.start);
    Place to{&moved_, pointer >> 8, pointer & 0xff, 0, 0};
    const std::string movedTo =
        says + " was moved to row " + std::to_string(to.row) + " of page " + std::to_string(to.number) + ", but ";
    if (to.number == 0) throw MdbDamage(from.number, movedTo + "there is no such page");
    // The page being walked stays in page_; the pointer is read, so moved_ may be reused.
    if (to.number == from.number) {
      // A move within one page keeps the page already loaded, which after an earlier hop may be
      // moved_ rather than page_.
      to.page = from.page;
    } else {
      try {
        file_.Read(to.number, moved_);
      } catch (const MdbDamage& d) {
        throw MdbDamage(to.number, movedTo + d.what());
      }
    }
    CheckDataPage(*to.page, to.number, movedTo + "that page ");
    const std::uint32_t rows = layout.RowCount(to.page->data());
    // The row index is checked against the page's row count before its offset entry is read.
    if (to.row >= rows) {
      throw MdbDamage(to.number, movedTo + "that page holds " + std::to_string(rows) + " rows");
    }
    std::tie(to.start, to.end) = RowBounds(*to.page, to.number, to.row);
    // Where a moved row landed it carries the deleted flag; only a further move matters here.
    const std::uint16_t flags = layout.RowOffset(to.page->data(), to.row);
    if ((flags & kRowMoved) == 0) return to;
    from = to;
  }
  throw MdbDamage(from.number, "row " + std::to_string(from.row) + " was moved more than " +
                                   std::to_string(kMostMoves) + " times in a chain");
}

void MdbTableReader::Read(const Sink& sink, const std::vector<bool>& wanted) {
  const MdbLayout& layout = file_.Layout();
  std::vector<core::Value> values;
  // NextPage(0) gives the first page of the chain, and a return of 0 ends it.
  for (std::uint32_t number = table_.NextPage(0); number != 0; number = table_.NextPage(number)) {
    file_.Read(number, page_);
    CheckDataPage(page_, number, "the page ");
    const std::uint32_t rows = layout.RowCount(page_.data());
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint16_t flags = layout.RowOffset(page_.data(), row);
      // The landing places of moved rows carry this flag too, so each moved row is read once,
      // through its pointer.
      if ((flags & kRowDeleted) != 0) continue;
      Place at{&page_, number, row, 0, 0};
      std::tie(at.start, at.end) = RowBounds(page_, number, row);
      // After Follow, at.page may point to moved_, so the splitter and Convert read the row from
      // there.
      if ((flags & kRowMoved) != 0) at = Follow(at);
      splitter_.Split(at.page->data(), at.number, static_cast<int>(at.row), at.start, at.end, fields_);
      Convert(at, wanted, values);
      sink(values);
    }
  }
}

// Reads the value the field points to through longValues_ into bytes_; Memo bytes are decoded by
// text_, any other kind comes back as raw bytes. what names the column and row for error messages.
core::Value MdbTableReader::LongValue(const MdbColumnLayout& column, const Place& at, const MdbFieldSpan& field) {
  const std::string what = (column.column.kind == MdbColumnKind::Memo ? "the Memo " : "the long value ") +
                           column.column.name + " of row " + std::to_string(at.row) + " on page " +
                           std::to_string(at.number);
  longValues_.Read(at.page->data() + field.offset, field.size, at.number, what, bytes_);
  if (column.column.kind != MdbColumnKind::Memo) return core::Value(bytes_);
  std::string text;
  text_.Decode(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size(), text);
  return core::Value(std::move(text));
}

// A column left out of a non-empty wanted gets Empty. A Boolean takes its bit even when absent, so
// it is never Null. An absent auto-number column throws, and any other absent column becomes Null.
void MdbTableReader::Convert(const Place& at, const std::vector<bool>& wanted, std::vector<core::Value>& values) {
  const std::vector<MdbColumnLayout>& columns = table_.Columns();
  values.resize(columns.size());  // the sink may have taken the vector itself
  for (std::size_t i = 0; i < columns.size(); ++i) {
    core::Value& out = values[i];
    if (!wanted.empty() && !wanted[i]) {
      out = core::Value();
      continue;
    }
    const MdbColumnLayout& c = columns[i];
    const MdbFieldSpan& f = fields_[i];
    const MdbColumnKind kind = c.column.kind;
    if (kind == MdbColumnKind::Boolean) {
      out = core::Value(f.bit);
      continue;
    }
    if (!f.present) {
      if (c.column.autoNumber) {
        throw MdbDamage(at.number,
                        "row " + std::to_string(at.row) + " has no value in its auto-number column " + c.column.name);
      }
      out = core::Value::MakeNull();
      continue;
    }
    const std::uint8_t* p = at.page->data() + f.offset;
    const std::uint16_t need = StoredSizeOf(kind);
    if (f.size < need) {
      throw MdbDamage(at.number, "row " + std::to_string(at.row) + " holds " + std::to_string(f.size) +
                                     " bytes for column " + c.column.name + ", which needs " + std::to_string(need));
    }
    switch (kind) {
      case MdbColumnKind::Byte:
        out = core::Value(static_cast<std::int16_t>(p[0]));
        break;
      case MdbColumnKind::Integer:
        out = core::Value(Load<std::int16_t>(p));
        break;
      case MdbColumnKind::Long:
        out = core::Value(Load<std::int32_t>(p));
        break;
      case MdbColumnKind::Currency:
        // Currency is a 64-bit count of ten-thousandths: 12345678 becomes 1234.5678.
        out = core::Value(static_cast<double>(Load<std::int64_t>(p)) / 10000.0);
        break;
      case MdbColumnKind::Single:
        out = core::Value(static_cast<double>(Load<float>(p)));
        break;
      case MdbColumnKind::Double:
        out = core::Value(Load<double>(p));
        break;
      case MdbColumnKind::DateTime:
        out = core::Value(core::Date(Load<double>(p)));
        break;
      case MdbColumnKind::Numeric:
        out = core::Value(NumericValue(p, c.scale));
        break;
      case MdbColumnKind::Text: {
        std::string text;
        text_.Decode(p, f.size, text);
        out = core::Value(std::move(text));
        break;
      }
      case MdbColumnKind::Memo:
      case MdbColumnKind::Ole:
        out = LongValue(c, at, f);
        break;
      default:
        out = core::Value(std::string(reinterpret_cast<const char*>(p), f.size));
        break;
    }
  }
}

}  // namespace platform::db::access
