// The one little-endian reader of the byte rules (icon files, resource trees, program headers).
#pragma once
#include <cstddef>
#include <cstdint>

namespace fw {

// Unchecked: the caller has made sure the bytes are there.
inline std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Checked: false when the field at `offset` does not lie wholly inside `size` bytes.
inline bool ReadLe16(const std::uint8_t* data, std::size_t size, std::uint64_t offset, std::uint16_t& out) {
  if (offset > size || size - offset < 2) return false;
  out = ReadLe16(data + offset);
  return true;
}
inline bool ReadLe32(const std::uint8_t* data, std::size_t size, std::uint64_t offset, std::uint32_t& out) {
  if (offset > size || size - offset < 4) return false;
  out = ReadLe32(data + offset);
  return true;
}

}  // namespace fw
