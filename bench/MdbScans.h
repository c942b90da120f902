#pragma once

// Both DeraRed tables of an Access file read whole, nothing kept, the two ways the bench programs
// weigh against each other: a bare libmdb scan (every column bound, every row fetched) and the
// program's reader (MdbFile: every page and row checked, texts decoded).

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Value.h"
#include "platform/db/access/MdbFile.h"
#include "platform/db/access/MdbLibrary.h"

namespace bench {

inline constexpr const char* kDeraRedTables[] = {"Tbl_Transaction_PDA", "Tbl_Routes_Points_Questions"};

// The rows of both tables as libmdb reads them. Throws std::runtime_error when libmdb cannot
// open the file or finds no such table.
inline long LibmdbScan(const std::string& file) {
  MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
  if (!mdb) throw std::runtime_error("libmdb cannot open " + file);
  long rows = 0;
  for (const char* name : kDeraRedTables) {
    std::string n = name;
    MdbTableDef* table = mdb_read_table_by_name(mdb, n.data(), MDB_TABLE);
    if (!table) {
      mdb_close(mdb);
      throw std::runtime_error(std::string("libmdb finds no table ") + name);
    }
    mdb_read_columns(table);
    mdb_rewind_table(table);
    std::vector<std::vector<char>> bound(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(table->num_cols);
    for (unsigned c = 0; c < table->num_cols; ++c)
      mdb_bind_column(table, static_cast<int>(c + 1), bound[c].data(), &lengths[c]);
    while (mdb_fetch_row(table)) ++rows;
    mdb_free_tabledef(table);
  }
  mdb_close(mdb);
  return rows;
}

// The rows of both tables as the program's reader hands them over. Throws MdbError.
inline long ReaderScan(const std::string& file) {
  long rows = 0;
  platform::db::access::MdbFile reader(file);
  for (const char* name : kDeraRedTables) reader.ReadTable(name, [&](std::vector<core::Value>&) { ++rows; });
  return rows;
}

}  // namespace bench
