#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jettest {

// The RC4 stream Jet masks its header page with, and every other page of an encoded
// database (keyed by the database key and the page number). Applying it twice restores
// the bytes.
class JetRc4 {
 public:
  // The key is the four bytes of key, least significant first.
  explicit JetRc4(std::uint32_t key);
  void Apply(std::uint8_t* data, std::size_t size);

 private:
  std::array<std::uint8_t, 256> state_{};
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
};

// The fixed key of the header page's masked part.
constexpr std::uint32_t kJetHeaderKey = 0x6b39dac7;

}  // namespace jettest
