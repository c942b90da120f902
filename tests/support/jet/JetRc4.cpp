/*
 * Implements RC4: the constructor runs the key schedule over the key's four bytes repeated to 256
 * positions. Apply carries the keystream on from where the last call stopped, so one instance
 * ciphers a run of bytes however it is split, and each key needs a fresh instance.
 */
#include "support/jet/JetRc4.h"

#include <utility>

namespace jettest {

JetRc4::JetRc4(std::uint32_t key) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                 static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
  for (int n = 0; n < 256; ++n) state_[n] = static_cast<std::uint8_t>(n);
  std::uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    j = static_cast<std::uint8_t>(j + state_[n] + bytes[n % 4]);
    std::swap(state_[n], state_[j]);
  }
}

void JetRc4::Apply(std::uint8_t* data, std::size_t size) {
  for (std::size_t n = 0; n < size; ++n) {
    i_ = static_cast<std::uint8_t>(i_ + 1);
    j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
    std::swap(state_[i_], state_[j_]);
    data[n] ^= state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
  }
}

}  // namespace jettest
