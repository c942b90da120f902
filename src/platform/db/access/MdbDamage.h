#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::db::access {

// A page, row or long value that does not hold together, as the code that met it knows it:
// the page and what was wrong. MdbFile adds the file and the table and reports it as an
// MdbError of the kind Damaged.
class MdbDamage : public std::runtime_error {
 public:
  MdbDamage(std::uint32_t page, const std::string& what) : std::runtime_error(what), page_(page) {}
  std::uint32_t Page() const { return page_; }

 private:
  std::uint32_t page_;
};

}  // namespace platform::db::access
