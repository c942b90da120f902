#pragma once

// What the Access backend's tests stand on: a folder of the test's own holding the Access
// files the test writes with the tests' Jet writer and the snapshots the backend keeps, the
// two DeraRed tables with rows given briefly, and a Connection open on a file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Date.h"
#include "platform/db/Connection.h"
#include "platform/db/DbException.h"
#include "platform/db/Recordset.h"
#include "platform/db/access/SnapshotFile.h"
#include "platform/xml/FileTestKit.h"
#include "support/jet/JetFileWriter.h"

namespace accesstest {

// One visit of a route point, as Tbl_Transaction_PDA holds it.
struct Visit {
  std::int32_t id = 0;
  std::int32_t point = 0;
  std::optional<core::Date> date = core::Date::FromParts(2024, 3, 5);
  std::optional<core::Date> time = core::Date::FromTime(14, 35, 0);  // on 30 December 1899
  std::vector<std::pair<std::int32_t, std::string>> answers{};     // question, answer, in slots 1..
  std::optional<std::string> notes{};
  std::string guard = "jdoe";
  std::string missed = "N";
  jettest::JetRowPlacement placement = jettest::JetRowPlacement::Normal;
};

// One question of a route point, as Tbl_Routes_Points_Questions holds it.
struct Question {
  std::int32_t point = 0;
  std::int32_t question = 0;
  std::int32_t externalId = 0;
  std::optional<std::int32_t> logbook{};
  std::int32_t route = 1;
};

inline jettest::JetCell Cell(const std::optional<core::Date>& d) {
  if (!d) return std::monostate{};
  return jettest::JetDate{d->Serial()};
}

inline jettest::JetCell Cell(const std::optional<std::string>& s) {
  if (!s) return std::monostate{};
  return *s;
}

// The two DeraRed tables holding these rows.
inline std::vector<jettest::JetTableDef> DeraRedTables(const std::vector<Visit>& visits,
                                                       const std::vector<Question>& questions) {
  jettest::JetTableDef transactions = jettest::TransactionTable();
  for (const Visit& v : visits) {
    jettest::JetRow row;
    row.placement = v.placement;
    row.cells = {std::int64_t{v.id}, std::int64_t{1}, std::int64_t{v.point}, Cell(v.date), Cell(v.time),
                 std::string("Point ") + std::to_string(v.point), v.guard, Cell(v.notes), std::monostate{},
                 std::monostate{}, std::monostate{}, std::monostate{}, v.missed};
    for (std::size_t slot = 0; slot < 10; ++slot) {
      if (slot < v.answers.size()) {
        row.cells.push_back(std::int64_t{v.answers[slot].first});
        row.cells.push_back(v.answers[slot].second);
      } else {
        row.cells.push_back(std::monostate{});
        row.cells.push_back(std::monostate{});
      }
    }
    transactions.rows.push_back(std::move(row));
  }
  jettest::JetTableDef points = jettest::QuestionTable();
  for (const Question& q : questions) {
    jettest::JetRow row;
    row.cells = {std::int64_t{q.route},
                 std::int64_t{q.point},
                 std::int64_t{q.question},
                 std::int64_t{q.question},
                 std::string("Question ") + std::to_string(q.question),
                 std::int64_t{q.externalId},
                 q.logbook ? jettest::JetCell(std::int64_t{*q.logbook}) : jettest::JetCell(std::monostate{})};
    points.rows.push_back(std::move(row));
  }
  return {transactions, points};
}

// The join of the program's statements: each transaction with the questions of its point.
constexpr const char* kJoin =
    " FROM Tbl_Transaction_PDA INNER JOIN Tbl_Routes_Points_Questions ON Tbl_Transaction_PDA.Point_Id = "
    "Tbl_Routes_Points_Questions.Point_ID ";

// The OLE DB connection string of the program's Access source (type 3) for a file.
inline std::string AccessString(const std::string& path,
                                const std::string& provider = "Microsoft.Jet.OLEDB.4.0") {
  return "Provider=" + provider + ";Data Source=" + path + ";User ID=;Password=;";
}

class AccessTest : public ::testing::Test {
 protected:
  AccessTest() { platform::db::access::SnapshotFile::Folder(Snapshots()); }
  ~AccessTest() override { platform::db::access::SnapshotFile::Folder(""); }

  // The file the test's DeraRed lives in, and the folder for the snapshots.
  std::string Mdb() const { return folder.File("derared.mdb"); }
  std::string Snapshots() const { return folder.File("temp"); }

  jettest::JetFileLayout Write(const std::vector<Visit>& visits, const std::vector<Question>& questions,
                               const jettest::JetFileOptions& options = {}) {
    return jettest::WriteJetFile(Mdb(), DeraRedTables(visits, questions), options);
  }

  // The snapshot files in the test's folder now.
  std::vector<std::string> SnapshotFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Snapshots(), ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().filename().string());
    return out;
  }

  // The rows of a statement, each "field|field|..." (Null as "NULL", dates in the general form).
  static std::vector<std::string> Rows(platform::db::Connection& cnn, const std::string& sql) {
    platform::db::Recordset rs = cnn.Execute(sql);
    std::vector<std::string> out;
    for (; !rs.Eof(); rs.MoveNext()) {
      std::string line;
      for (int c = 0; c < rs.FieldCount(); ++c) {
        const core::Value v = rs.Fields(c).Value();
        line += (c ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
      }
      out.push_back(line);
    }
    return out;
  }

  // The SQLSTATE and the description a failing call gives ("none" when it does not fail).
  template <class F>
  static std::pair<std::string, std::string> Failure(F&& f) {
    try {
      f();
    } catch (const platform::db::DbException& e) {
      return {e.Errors().front().SqlState(), e.Errors().front().Description()};
    }
    return {"none", ""};
  }

  TestFolder folder{"k30418-access"};
};

}  // namespace accesstest
