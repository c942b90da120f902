#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jettest {

// The pages of a Jet file being laid out, held in memory until Save writes them in one go.
// A page pointer stays valid until the next Add.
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
  std::uint32_t pageSize_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace jettest
