#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/access/MdbColumnLayout.h"
#include "platform/db/access/MdbLibrary.h"
#include "platform/db/access/MdbPageFile.h"

namespace platform::db::access {

// The definition of one table: its columns and the map of the pages it owns, as libmdb reads
// them, after the definition pages and the maps they point at were checked here, so libmdb
// never walks past a page or a row that is not there. Reads through mdb and file, which must
// outlive it; owns libmdb's table definition.
class MdbTableDefinition {
 public:
  // Throws MdbDamage at the page that does not hold together.
  MdbTableDefinition(MdbHandle* mdb, const MdbPageFile& file, const std::string& name, std::uint32_t definitionPage);
  ~MdbTableDefinition();
  MdbTableDefinition(const MdbTableDefinition&) = delete;
  MdbTableDefinition& operator=(const MdbTableDefinition&) = delete;

  const std::string& Name() const { return name_; }
  std::uint32_t DefinitionPage() const { return definitionPage_; }
  const std::vector<MdbColumnLayout>& Columns() const { return columns_; }
  bool HasVariableColumns() const { return variableColumns_ > 0; }

  // The first page the table owns after `after` (0: the first of all); 0 when none is left.
  std::uint32_t NextPage(std::uint32_t after) const;

 private:
  // The definition's bytes as one run: the first page whole, each further page after its
  // 8-byte header.
  std::vector<std::uint8_t> ReadDefinition() const;
  void CheckColumns(const std::vector<std::uint8_t>& definition);
  // The (page, row) a map pointer names, checked; returns the row's size.
  std::uint32_t CheckMapRow(std::uint32_t pointer, const char* which, std::vector<std::uint8_t>& row) const;
  void CheckUsageMap(const std::vector<std::uint8_t>& definition) const;
  void Load();

  MdbHandle* mdb_;
  const MdbPageFile& file_;
  std::string name_;
  std::uint32_t definitionPage_;
  std::uint32_t columnCount_ = 0;
  std::uint32_t variableColumns_ = 0;
  MdbCatalogEntry entry_{};
  MdbTableDef* table_ = nullptr;
  std::vector<MdbColumnLayout> columns_;
};

}  // namespace platform::db::access
