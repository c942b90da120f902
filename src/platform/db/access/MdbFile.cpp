/*
 * Opens an Access file and serves its tables through one shared State. MdbPageFile reads the
 * header first, and the text decoder is built from the header's Jet 3 flag and code page. Only
 * then does libmdb open the same path, and the constructor checks it opened the same file before
 * reading the catalog into the list of tables. Columns and ReadTable look a table up in that list
 * by name and build its definition fresh on each call. They turn any MdbDamage raised on the way
 * into an MdbError of kind Damaged that names the file, the table and the page.
 */
#include "platform/db/access/MdbFile.h"

#include <sys/stat.h>

#include "core/Text.h"
#include "platform/db/access/MdbDamage.h"
#include "platform/db/access/MdbLibrary.h"
#include "platform/db/access/MdbPageFile.h"
#include "platform/db/access/MdbTableDefinition.h"
#include "platform/db/access/MdbTableReader.h"
#include "platform/db/access/MdbTextDecoder.h"

namespace platform::db::access {

namespace {

// The catalog of every database object is the table whose definition is on page 2.
constexpr std::uint32_t kCatalogPage = 2;
constexpr const char* kCatalogName = "MSysObjects";
constexpr int kObjectTable = 1;
// Flags of a catalog row that mark a system table.
constexpr std::uint32_t kSystemFlags = 0x80000002u;

// Lets the unique_ptr hand the libmdb handle back to mdb_close when it is reset or destroyed.
struct MdbHandleClose {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};

}  // namespace

// Members are destroyed in reverse order, so the libmdb handle closes first, then the decoder,
// then the page file.
struct MdbFile::State {
  std::unique_ptr<MdbPageFile> file;
  std::unique_ptr<MdbTextDecoder> text;
  std::unique_ptr<MdbHandle, MdbHandleClose> mdb;
  struct Table {
    std::string name;
    std::uint32_t definitionPage;
  };
  std::vector<Table> tables;

  // Turns damage met inside a table into the Damaged error the callers see, adding the file's path
  // and the table's name to the page and reason that MdbDamage carries.
  [[noreturn]] void ThrowDamaged(const std::string& table, const MdbDamage& damage) const {
    throw MdbError(MdbProblem::Damaged, "The Access file \"" + file->Path() + "\" is damaged in table " + table +
                                            " at page " + std::to_string(damage.Page()) + ": " + damage.what() + ".");
  }

  // Linear search ignoring letter case; when two catalog names differ only in case, the first one
  // read wins.
  const Table& Find(const std::string& name) const {
    for (const Table& t : tables) {
      if (core::EqualsIgnoreCase(t.name, name)) return t;
    }
    throw MdbError(MdbProblem::NoTable, "The Access file \"" + file->Path() + "\" has no table " + name + ".");
  }

  void ReadCatalog();
};

void MdbFile::State::ReadCatalog() {
  const std::string catalog = std::string(kCatalogName) + " (the catalog)";
  try {
    MdbTableDefinition definition(mdb.get(), *file, kCatalogName, kCatalogPage);
    const char* needed[] = {"Id", "Name", "Type", "Flags"};
    std::size_t at[4];
    std::vector<bool> wanted(definition.Columns().size(), false);
    // at[k] starts at the sentinel wanted.size(), so it stays there only when no column matches.
    // When names repeat ignoring case, the last match wins.
    for (int k = 0; k < 4; ++k) {
      at[k] = wanted.size();
      for (std::size_t i = 0; i < definition.Columns().size(); ++i) {
        if (core::EqualsIgnoreCase(definition.Columns()[i].column.name, needed[k])) at[k] = i;
      }
      if (at[k] == wanted.size()) throw MdbDamage(kCatalogPage, std::string("the catalog has no column ") + needed[k]);
      // Marks the four columns the callback reads; wanted goes to Read alongside the sink.
      wanted[at[k]] = true;
    }
    MdbTableReader reader(*file, definition, *text);
    reader.Read(
        [&](std::vector<core::Value>& row) {
          const core::Value& id = row[at[0]];
          const core::Value& name = row[at[1]];
          const core::Value& type = row[at[2]];
          const core::Value& flags = row[at[3]];
          const auto whole = [](const core::Value& v) {
            return v.GetKind() == core::Value::Kind::Long || v.GetKind() == core::Value::Kind::Integer;
          };
          // Catalog rows whose Id or Type is not a whole number, or whose Name is not text, are
          // skipped without error.
          if (!whole(id) || !whole(type) || name.GetKind() != core::Value::Kind::String) return;
          // A Flags value that is not a whole number counts as no flags, so the row is not taken
          // for a system table.
          const std::uint32_t flagBits = whole(flags) ? static_cast<std::uint32_t>(flags.ToLong()) : 0;
          if ((type.ToLong() & 0x7f) != kObjectTable || (flagBits & kSystemFlags) != 0) return;
          // The low 24 bits of Id are the definition page: an Id of 0x01000021 gives page 33.
          tables.push_back({name.ToString(), static_cast<std::uint32_t>(id.ToLong()) & 0x00ffffffu});
        },
        wanted);
  } catch (const MdbDamage& d) {
    ThrowDamaged(catalog, d);
  }
}

// The page file and its header come first, because the decoder needs the header's Jet 3 flag and
// code page.
MdbFile::MdbFile(const std::string& path) : state_(std::make_unique<State>()) {
  state_->file = std::make_unique<MdbPageFile>(path);
  const MdbHeader& header = state_->file->Header();
  state_->text = std::make_unique<MdbTextDecoder>(header.layout.jet3, header.codePage, path);
  // Everything libmdb could stumble on in opening was looked at above.
  state_->mdb.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!state_->mdb) {
    throw MdbError(MdbProblem::Unreadable, "The Access file \"" + path + "\" cannot be opened by libmdb.");
  }
  struct stat st {};
  // The stamp comes from the file MdbPageFile opened. A different device or inode on libmdb's
  // stream means the path named another file by the time libmdb opened it.
  if (::fstat(fileno(state_->mdb->f->stream), &st) != 0 || st.st_dev != Stamp().device || st.st_ino != Stamp().inode) {
    throw MdbError(MdbProblem::Damaged, "The Access file \"" + path + "\" was replaced while it was being opened.");
  }
  state_->ReadCatalog();
}

MdbFile::~MdbFile() = default;

const std::string& MdbFile::Path() const { return state_->file->Path(); }

std::string MdbFile::FormatName() const { return state_->file->Header().formatName; }

const MdbFileStamp& MdbFile::Stamp() const { return state_->file->Stamp(); }

MdbFileStamp MdbFile::StampOf(const std::string& path) { return MdbPageFile::StampOf(path); }

// In catalog order, as ReadCatalog found them.
std::vector<std::string> MdbFile::TableNames() const {
  std::vector<std::string> names;
  for (const State::Table& t : state_->tables) names.push_back(t.name);
  return names;
}

// The definition is read again on every call; nothing is cached between calls.
std::vector<MdbColumn> MdbFile::Columns(const std::string& table) const {
  const State::Table& entry = state_->Find(table);
  std::vector<MdbColumn> columns;
  try {
    MdbTableDefinition definition(state_->mdb.get(), *state_->file, entry.name, entry.definitionPage);
    for (const MdbColumnLayout& c : definition.Columns()) columns.push_back(c.column);
  } catch (const MdbDamage& d) {
    state_->ThrowDamaged(entry.name, d);
  }
  return columns;
}

// Only MdbDamage is caught and reworded; what the sink throws reaches the caller unchanged.
void MdbFile::ReadTable(const std::string& table, const std::function<void(std::vector<core::Value>& row)>& sink) {
  const State::Table& entry = state_->Find(table);
  try {
    MdbTableDefinition definition(state_->mdb.get(), *state_->file, entry.name, entry.definitionPage);
    MdbTableReader reader(*state_->file, definition, *state_->text);
    reader.Read(sink);
  } catch (const MdbDamage& d) {
    state_->ThrowDamaged(entry.name, d);
  }
}

}  // namespace platform::db::access
