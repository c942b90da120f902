#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Little-endian stores into page and row buffers, as every number in a Jet file is kept.
namespace jettest {

inline void PutU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, value & 0xffff);
  PutU16(at + 2, value >> 16);
}

inline void PutU64(std::uint8_t* at, std::uint64_t value) {
  PutU32(at, static_cast<std::uint32_t>(value));
  PutU32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

inline void PutDouble(std::uint8_t* at, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutU64(at, bits);
}

inline std::uint32_t GetU16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }

inline std::uint32_t GetU32(const std::uint8_t* at) { return GetU16(at) | (GetU16(at + 2) << 16); }

inline void AppendU8(std::string& out, std::uint32_t value) { out.push_back(static_cast<char>(value & 0xff)); }

inline void AppendU16(std::string& out, std::uint32_t value) {
  AppendU8(out, value);
  AppendU8(out, value >> 8);
}

inline void AppendU32(std::string& out, std::uint32_t value) {
  AppendU16(out, value & 0xffff);
  AppendU16(out, value >> 16);
}

inline std::uint8_t* Bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// A row's place: its page in the upper three bytes, its number on the page in the lowest.
inline std::uint32_t PageRow(std::uint32_t page, std::uint32_t row) { return (page << 8) | row; }

}  // namespace jettest
