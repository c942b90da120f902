#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace jettest {

// The tests' own writer of Access files: it lays out the pages of a Jet 4 (or ACE 12, or
// Jet 3) database as the format's documentation describes them, with the tables and rows
// it is given, so the tests can read exactly the file they made, and make the faults a
// real file meets: deleted rows, rows moved to another page, long values over several
// pages, pages torn by a writer caught half-way.
//
// The file: page 0 the database definition; page 1 the usage maps (a data page of no
// table, the global map its row 0); page 2 the catalog MSysObjects' definition, page 3 its
// rows; then each table in turn: its definition page, its data pages, and the long-value
// pages of its Memos between them as the rows come. Moved rows' new places, map pages
// (type 0x05) and further usage-map pages come last. No indexes are written. Row offsets
// carry the flags as documented and as Access sets them: 0x8000 deleted, 0x4000 a pointer
// to the row's new place (libmdb 1.0 reads the two the other way round).

enum class JetFormat { Jet3, Jet4, Ace12 };

enum class JetType { Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Memo };

struct JetColumnDef {
  std::string name;
  JetType type = JetType::Long;
  int size = 0;             // characters of a Text column (255 at most); 0 for the others
  bool autoNumber = false;  // a Long the database numbers itself (the column's auto-number flag)
};

// A cell: no value is NULL; dates are days since 30 December 1899 (the time the fraction).
// By column type: Boolean a bool (a NULL is stored as false: a Boolean is its bit in the
// row's null mask); Byte, Integer, Long an int64 within the type's range; Currency, Single,
// Double a double or an int64; DateTime a JetDate; Text and Memo UTF-8 text.
struct JetDate {
  double serial = 0;
};
using JetCell = std::variant<std::monostate, bool, std::int64_t, double, JetDate, std::string>;

// How a row is stored.
enum class JetRowPlacement {
  Normal,   // in the table's data pages
  Deleted,  // written, then deleted: its row offset carries the deleted flag
  Moved,    // an overflow row: the row offset points to a pointer, the row lives on another page
};

struct JetRow {
  std::vector<JetCell> cells;  // one per column, in column order
  JetRowPlacement placement = JetRowPlacement::Normal;
};

struct JetTableDef {
  std::string name;
  std::vector<JetColumnDef> columns;
  std::vector<JetRow> rows;
};

// How text is stored in Jet 4 and ACE files.
enum class JetTextStorage {
  // Jet's own compression where it makes the text shorter: runs of characters below U+0100
  // one byte each (a Memo only up to 1024 characters, as Jet does); the columns say so.
  CompressedWhenPossible,
  Utf16Always,  // plain UTF-16LE, the columns without the compression flag
};

struct JetFileOptions {
  JetFormat format = JetFormat::Jet4;
  JetTextStorage text = JetTextStorage::CompressedWhenPossible;
  std::uint16_t codePage = 1252;  // Jet 3 texts are stored in this code page; the header names it in every format
  // Encode the database as Jet's "Encrypt Database" does: a database key (not 0) in the
  // header and every page after the first RC4-encoded with that key XOR the page number.
  // libmdb reads such a file. ACE's password encryption is not made.
  bool encrypted = false;
};

// Where a table's pieces landed in the file, so a test can damage exactly one of them.
struct JetTableLayout {
  std::string name;
  std::uint32_t definitionPage = 0;
  std::vector<std::uint32_t> dataPages;
  std::vector<std::uint32_t> longValuePages;  // pages that hold the table's long values (Memo), in file order
  // Where each long value stored over several pages begins (page << 8 | row of its first
  // piece), in the order the rows were given.
  std::vector<std::uint32_t> longValueChains;
};

struct JetFileLayout {
  std::uint32_t pageSize = 4096;
  std::uint32_t pageCount = 0;
  std::vector<JetTableLayout> tables;
};

// Writes the file (replacing one at path) and returns where everything went. Throws
// std::runtime_error when a row cannot be laid out (a value of the wrong kind or out of
// range, a text longer than its column, text that is no UTF-8 or has a character the Jet 3
// code page lacks, a row larger than a page) or the file cannot be written.
JetFileLayout WriteJetFile(const std::string& path, const std::vector<JetTableDef>& tables,
                           const JetFileOptions& options = {});

// The two DeraRed tables, without rows, with the columns and types of an Access DeraRed.
JetTableDef TransactionTable();
JetTableDef QuestionTable();

// Faults of a file caught while it was written, made in place on a file WriteJetFile wrote
// (pass layout.pageSize). In an encoded database the page is decoded, changed and encoded
// again, so a reader sees exactly the change. Each throws std::runtime_error when the file
// cannot be opened or the page is beyond its end.
//
// The page's type byte (its first) becomes its complement: a data page's 0x01 reads 0xFE.
void TearPage(const std::string& path, std::uint32_t page, std::uint32_t pageSize = 4096);
// The page's owner field (bytes 4 to 7: the definition page of the table a data page
// belongs to) becomes owner.
void SetPageOwner(const std::string& path, std::uint32_t page, std::uint32_t owner, std::uint32_t pageSize = 4096);
// The offset of row on a data page (where the row begins, with the deleted and overflow
// flags above it) becomes value.
void SetRowOffset(const std::string& path, std::uint32_t page, std::uint32_t row, std::uint16_t value,
                  std::uint32_t pageSize = 4096);
// The file is cut (or grown with zeros) to size bytes: cut inside a page, the page is short.
void TruncateFile(const std::string& path, std::uint64_t size);
// The table's first long value stored over several pages (its longValueChains' first)
// ends after its first piece: the four bytes leading that piece, the place of the next,
// become 0, while the field in the row still gives the whole length.
void BreakLongValueChain(const std::string& path, const JetFileLayout& layout, const std::string& table);

}  // namespace jettest
