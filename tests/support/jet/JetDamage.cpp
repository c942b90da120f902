// The faults of a file caught while it was written, made in place on a file WriteJetFile
// wrote. Pages of an encoded database are decoded before they are changed and encoded
// again after, so the change is the one a reader sees.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/jet/JetBytes.h"
#include "support/jet/JetFileWriter.h"
#include "support/jet/JetFormatSpec.h"
#include "support/jet/JetHeaderPage.h"
#include "support/jet/JetRc4.h"
#include "support/jet/JetRowPage.h"

namespace jettest {

namespace {

// One page of a file, read and written back in place.
class PageInPlace {
 public:
  // Page 0 is read first because its version byte and database key decide the format and whether
  // the target page is coded. The target page is decoded on load, so callers edit plain bytes.
  PageInPlace(const std::string& path, std::uint32_t page, std::uint32_t pageSize)
      : path_(path), page_(page), bytes_(pageSize) {
    file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file_) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> header(pageSize);
    Read(0, header);
    const std::uint8_t version = header[0x14];
    // A version byte of 0 means Jet 3, 1 means Jet 4, and any other value ACE 12.
    spec_ = JetFormatSpec::Of(version == 0 ? JetFormat::Jet3 : version == 1 ? JetFormat::Jet4 : JetFormat::Ace12);
    key_ = DatabaseKey(header.data(), spec_);
    Read(page_, bytes_);
    Code();
  }
  std::uint8_t* Bytes() { return bytes_.data(); }
  const JetFormatSpec& Spec() const { return spec_; }
  void Save() {
    Code();
    // The page is written back where it was read, at page number times page size, after Code has
    // encoded it again.
    file_.seekp(static_cast<std::streamoff>(page_) * bytes_.size());
    file_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    file_.flush();
    if (!file_) throw std::runtime_error("cannot write " + path_);
  }

 private:
  void Read(std::uint32_t page, std::vector<std::uint8_t>& into) {
    file_.seekg(static_cast<std::streamoff>(page) * into.size());
    file_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    // A short read, such as a page past a truncated end, throws instead of letting a caller edit a
    // partial page.
    if (!file_) throw std::runtime_error("page " + std::to_string(page) + " is beyond the end of " + path_);
  }
  void Code() {
    // Page 0 is never coded, and a key of 0 means the file is not encoded. RC4 undoes itself, so
    // this same call decodes on load and encodes on save.
    if (key_ == 0 || page_ == 0) return;
    JetRc4 stream(key_ ^ page_);
    stream.Apply(bytes_.data(), bytes_.size());
  }

  std::string path_;
  std::uint32_t page_;
  std::vector<std::uint8_t> bytes_;
  std::fstream file_;
  JetFormatSpec spec_;
  std::uint32_t key_ = 0;
};

}  // namespace

void TearPage(const std::string& path, std::uint32_t page, std::uint32_t pageSize) {
  PageInPlace torn(path, page, pageSize);
  // Only the first byte changes; the rest of the page stays as written.
  torn.Bytes()[0] = static_cast<std::uint8_t>(~torn.Bytes()[0]);
  torn.Save();
}

void SetPageOwner(const std::string& path, std::uint32_t page, std::uint32_t owner, std::uint32_t pageSize) {
  PageInPlace moved(path, page, pageSize);
  PutU32(moved.Bytes() + 4, owner);
  moved.Save();
}

void SetRowOffset(const std::string& path, std::uint32_t page, std::uint32_t row, std::uint16_t value,
                  std::uint32_t pageSize) {
  PageInPlace patched(path, page, pageSize);
  // The format spec gives where this row's offset entry sits on the page.
  PutU16(patched.Bytes() + patched.Spec().RowOffsetAt(row), value);
  patched.Save();
}

void TruncateFile(const std::string& path, std::uint64_t size) { std::filesystem::resize_file(path, size); }

void BreakLongValueChain(const std::string& path, const JetFileLayout& layout, const std::string& table) {
  for (const JetTableLayout& written : layout.tables) {
    if (written.name != table) continue;
    if (written.longValueChains.empty()) throw std::runtime_error("table " + table + " has no chained long value");
    // A chain place splits into page and row: 0xC02 names row 2 of page 12.
    const std::uint32_t first = written.longValueChains.front();
    PageInPlace page(path, first >> 8, layout.pageSize);
    PutU32(JetRowPage::RowIn(page.Bytes(), page.Spec(), first & 0xff), 0);
    page.Save();
    // Only the first table with that name is changed, because the loop returns after one save.
    return;
  }
  throw std::runtime_error("no table " + table + " in the layout");
}

}  // namespace jettest
