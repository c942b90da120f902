#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::db::access {

// A statement in Access's SQL as the snapshot (SQLite) runs it. The text stays as written
// except where the two dialects read the same letters differently:
//   #3/5/2024 2:20:00 PM#  a date literal, read month/day/year as the program writes it
//                          (core::Date::GeneralText), becomes the date's serial number (days
//                          since 30 December 1899), which is how the snapshot keeps dates;
//   "N", ""                a text literal in double quotes becomes one in single quotes (SQLite
//                          would take it for a name);
//   [Some Name]            a bracketed name becomes a quoted one.
// It also tells which names the statement uses and how, so that the snapshot holds the tables
// it reads and indexes the columns it joins, filters and sorts on.
class JetStatement {
 public:
  // How a name after the select list is used: compared for equality (= either way round, IN),
  // compared by range (<, <=, >, >=, BETWEEN), sorted on (ORDER BY), or otherwise.
  enum class Use { Other, Equal, Range, Order };

  // A name as written: "Tbl.Col" gives table "Tbl" and name "Col"; "Col" an empty table.
  struct Name {
    std::string table;
    std::string name;
    bool afterSelectList = false;  // used from the first FROM on (joins, filters, order)
    bool isFunction = false;       // followed by "(": a function's name
    Use use = Use::Other;
  };

  // Throws std::invalid_argument, naming what it cannot read: a literal without its closing
  // quote, "#" or "]", a date literal that is no date.
  explicit JetStatement(std::string_view text);

  const std::string& Sql() const { return sql_; }
  const std::vector<Name>& Names() const { return names_; }

  // A table's or column's name as the snapshot's SQL writes it: in double quotes, a double
  // quote inside doubled.
  static std::string QuotedName(std::string_view name);

 private:
  // How the name that stands in text from start to end is used.
  static Use UseOf(std::string_view text, std::size_t start, std::size_t end, bool inOrder);

  std::string sql_;
  std::vector<Name> names_;
};

}  // namespace platform::db::access
