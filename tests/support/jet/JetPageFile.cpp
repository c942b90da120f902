/*
 * Keeps the file's pages in 256-page blocks that are allocated zeroed and never reallocated, so
 * page numbers map to fixed addresses. Encode ciphers the bytes in place, so it belongs after the
 * last page is filled and before Save writes the blocks in order.
 */
#include "support/jet/JetPageFile.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "support/jet/JetRc4.h"

namespace jettest {

JetPageFile::JetPageFile(std::uint32_t pageSize) : pageSize_(pageSize) {}

std::uint32_t JetPageFile::Add(std::uint8_t type) {
  if (count_ % kPagesPerBlock == 0)
    blocks_.push_back(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kPagesPerBlock) * pageSize_));
  const std::uint32_t number = count_++;
  Page(number)[0] = type;
  return number;
}

std::uint8_t* JetPageFile::Page(std::uint32_t number) {
  if (number >= count_) throw std::logic_error("page beyond the file");
  // Page 300 lies in block 1, 44 pages in, which is 44 * pageSize bytes from the block's start.
  return blocks_[number / kPagesPerBlock].get() + static_cast<std::size_t>(number % kPagesPerBlock) * pageSize_;
}

std::uint32_t JetPageFile::Count() const { return count_; }

void JetPageFile::Encode(std::uint32_t key) {
  // Page 0 is skipped; it keeps only its own fixed-key mask.
  for (std::uint32_t page = 1; page < Count(); ++page) {
    JetRc4 stream(key ^ page);
    stream.Apply(Page(page), pageSize_);
  }
}

void JetPageFile::Save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint32_t first = 0; first < count_; first += kPagesPerBlock) {
    // The last block may be partly used; only its counted pages are written.
    const std::uint32_t pages = std::min(kPagesPerBlock, count_ - first);
    out.write(reinterpret_cast<const char*>(blocks_[first / kPagesPerBlock].get()),
              static_cast<std::streamsize>(static_cast<std::size_t>(pages) * pageSize_));
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace jettest
