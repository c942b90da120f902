#pragma once

// DeraRed as an Access file: the rows of a DeraRed database of the test cluster (the PostgreSQL
// stand-in) written, row for row, into an .mdb with the tests' Jet writer, so that one test's
// rows are read both through the stand-in and through the Access backend. Header only: it
// reads through the program's database layer, which the tests that use it link.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/Value.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "support/jet/JetFileWriter.h"

namespace testsupport {

// The rows of a table of the database, in the order given, as cells of the table's Access
// columns (found by name, letter case ignored).
inline jettest::JetTableDef DeraRedRows(platform::db::Connection& cnn, jettest::JetTableDef table,
                                        const std::string& order) {
  platform::db::Recordset rs;
  rs.Open("SELECT * FROM " + table.name + " ORDER BY " + order, cnn);
  for (; !rs.Eof(); rs.MoveNext()) {
    jettest::JetRow row;
    for (const jettest::JetColumnDef& column : table.columns) {
      const core::Value v = rs.HasField(column.name) ? rs.Fields(column.name).Value() : core::Value::MakeNull();
      if (v.IsNull() || v.IsEmpty()) {
        row.cells.push_back(std::monostate{});
      } else if (column.type == jettest::JetType::DateTime) {
        row.cells.push_back(jettest::JetDate{v.ToDate().Serial()});
      } else if (column.type == jettest::JetType::Text || column.type == jettest::JetType::Memo) {
        row.cells.push_back(v.ToString());
      } else if (column.type == jettest::JetType::Double || column.type == jettest::JetType::Single ||
                 column.type == jettest::JetType::Currency) {
        row.cells.push_back(v.ToDouble());
      } else {
        row.cells.push_back(std::int64_t{v.ToLong()});
      }
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Writes both DeraRed tables of the database the OLE DB string reaches into the Access file at
// path (replacing it): the transactions in the order of their ids, the questions in their key's.
inline jettest::JetFileLayout WriteDeraRedMdb(const std::string& oledb, const std::string& path,
                                              const jettest::JetFileOptions& options = {}) {
  platform::db::Connection cnn;
  cnn.Open(oledb);
  const std::vector<jettest::JetTableDef> tables = {
      DeraRedRows(cnn, jettest::TransactionTable(), "ID"),
      DeraRedRows(cnn, jettest::QuestionTable(), "Route_ID, Point_ID, Question_ID")};
  cnn.Close();
  // Written beside and renamed into place, as a whole: a reader never meets it half-written.
  const std::string written = path + ".writing";
  jettest::JetFileLayout layout = jettest::WriteJetFile(written, tables, options);
  std::rename(written.c_str(), path.c_str());
  return layout;
}

// The OLE DB connection string of a Jet provider for the file.
inline std::string AccessOleDbString(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";User ID=;Password=;";
}

// The source settings (keys of the K30418 section, without it) that make the program read the
// file as its DeraRed, as a fresh installation's Access source: type 3, the Jet provider.
inline std::vector<std::pair<std::string, std::string>> AccessSourceSettings(const std::string& path) {
  return {{"SourceProvider", "Microsoft.Jet.OLEDB.4.0"},
          {"SourceDS", path},
          {"SourceDB", ""},
          {"SourceUserID", ""},
          {"SourcePassword", ""},
          {"SourceCustomization", ""},
          {"SourceDBType", "3"}};
}

}  // namespace testsupport
