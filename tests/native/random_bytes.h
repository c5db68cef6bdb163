// Bytes no compressor can shrink, the same for a seed on every machine (mt19937 is specified).
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fw::test {

inline std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = std::uint8_t(rng());
  return bytes;
}

}  // namespace fw::test
