#pragma once

struct sqlite3;

namespace platform::db::access {

// Text as Jet compares it: ignoring letter case, of every script (not only a to z), so that
// "n" = "N" and "é" = "É" in a filter, a join, IN (...) and DISTINCT alike. The snapshot's text
// columns are declared with this collation.
class JetTextCollation {
 public:
  static constexpr const char* kName = "JETTEXT";

  // Makes the collation known to the database. Throws std::runtime_error when SQLite refuses.
  static void Register(sqlite3* db);

  // Compares two UTF-8 texts by their letters folded to lower case: below 0, 0 or above 0.
  static int Compare(const char* a, int lengthA, const char* b, int lengthB);
};

}  // namespace platform::db::access
