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

enum class JetFormat { Jet3, Jet4, Ace12 };

enum class JetType { Boolean, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Memo };

struct JetColumnDef {
  std::string name;
  JetType type = JetType::Long;
  int size = 0;             // characters of a Text column (255 at most); 0 for the others
  bool autoNumber = false;  // a Long the database numbers itself (the column's auto-number flag)
};

// A cell: no value is NULL; dates are days since 30 December 1899 (the time the fraction).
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
  CompressedWhenPossible,  // Jet's own compression for text that fits in Latin-1 runs
  Utf16Always,
};

struct JetFileOptions {
  JetFormat format = JetFormat::Jet4;
  JetTextStorage text = JetTextStorage::CompressedWhenPossible;
  std::uint16_t codePage = 1252;  // Jet 3 texts are stored in this code page
  bool encrypted = false;         // mark the database encrypted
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
// std::runtime_error when a row cannot be laid out (a value of the wrong kind, a text longer
// than its column).
JetFileLayout WriteJetFile(const std::string& path, const std::vector<JetTableDef>& tables,
                           const JetFileOptions& options = {});

// The two DeraRed tables, without rows, with the columns and types of an Access DeraRed.
JetTableDef TransactionTable();
JetTableDef QuestionTable();

// Faults of a file caught while it was written, made in place.
void TearPage(const std::string& path, std::uint32_t page, std::uint32_t pageSize = 4096);  // wrong type byte
void SetPageOwner(const std::string& path, std::uint32_t page, std::uint32_t owner, std::uint32_t pageSize = 4096);
void TruncateFile(const std::string& path, std::uint64_t size);
void BreakLongValueChain(const std::string& path, const JetFileLayout& layout, const std::string& table);

}  // namespace jettest
