#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jettest {

// The pages of a Jet file being laid out, held in memory until Save writes them in one go.
// Pages are kept in blocks that never move, so a page pointer stays valid as pages are added.
class JetPageFile {
 public:
  explicit JetPageFile(std::uint32_t pageSize);

  // A new page of zeros at the end, its first byte the page type; returns its number.
  std::uint32_t Add(std::uint8_t type);
  std::uint8_t* Page(std::uint32_t number);
  std::uint32_t Count() const;
  std::uint32_t PageSize() const { return pageSize_; }

  // Encodes every page after the header with RC4 keyed by key ^ page number, as an
  // encoded database keeps them.
  void Encode(std::uint32_t key);
  // Writes the file, replacing one at path; throws std::runtime_error when it cannot.
  void Save(const std::string& path) const;

 private:
  static constexpr std::uint32_t kPagesPerBlock = 256;

  std::uint32_t pageSize_;
  std::uint32_t count_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

}  // namespace jettest
