#include "support/jet/JetPageFile.h"

#include <fstream>
#include <stdexcept>

#include "support/jet/JetRc4.h"

namespace jettest {

JetPageFile::JetPageFile(std::uint32_t pageSize) : pageSize_(pageSize) {}

std::uint32_t JetPageFile::Add(std::uint8_t type) {
  const std::uint32_t number = Count();
  bytes_.resize(bytes_.size() + pageSize_, 0);
  bytes_[static_cast<std::size_t>(number) * pageSize_] = type;
  return number;
}

std::uint8_t* JetPageFile::Page(std::uint32_t number) {
  if (number >= Count()) throw std::logic_error("page beyond the file");
  return bytes_.data() + static_cast<std::size_t>(number) * pageSize_;
}

std::uint32_t JetPageFile::Count() const { return static_cast<std::uint32_t>(bytes_.size() / pageSize_); }

void JetPageFile::Encode(std::uint32_t key) {
  for (std::uint32_t page = 1; page < Count(); ++page) {
    JetRc4 stream(key ^ page);
    stream.Apply(Page(page), pageSize_);
  }
}

void JetPageFile::Save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace jettest
