#include "package/block_choice.h"

#include <algorithm>

namespace fw {
namespace {

constexpr std::size_t kLargestStoredBlock = 65535;
constexpr std::size_t kStoredHeaderSize = 5;  // the block's 3 bits padded to a byte, LEN, NLEN

}  // namespace

bool LooksIncompressible(const std::uint8_t* data, std::size_t size) {
  if (size < kSmallestNoiseTest) return false;
  std::uint64_t counts[256] = {};
  for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
  std::uint64_t collisions = 0;
  for (const std::uint64_t count : counts) collisions += count * count;
  // Noise gives n²/256 + n on average, give or take a few hundredths of n.
  const std::uint64_t n = size;
  return 256 * collisions <= n * n + 512 * n;
}

std::size_t StoredBlocksSize(std::size_t size) {
  const std::size_t blocks = size == 0 ? 1 : (size + kLargestStoredBlock - 1) / kLargestStoredBlock;
  return size + blocks * kStoredHeaderSize;
}

void AppendStoredBlocks(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + StoredBlocksSize(size));
  std::size_t offset = 0;
  do {
    const std::size_t piece = std::min(kLargestStoredBlock, size - offset);
    const bool final = last && offset + piece == size;
    out.push_back(final ? 1 : 0);  // BFINAL, BTYPE 00, the rest of the byte padding
    out.push_back(std::uint8_t(piece));
    out.push_back(std::uint8_t(piece >> 8));
    out.push_back(std::uint8_t(~piece));
    out.push_back(std::uint8_t(~piece >> 8));
    out.insert(out.end(), data + offset, data + offset + piece);
    offset += piece;
  } while (offset < size);
}

int GuessDataType(const std::uint8_t* data, std::size_t size) {
  // Bytes 0-6, 14-25 and 28-31 mark binary data; tab, LF, CR and any byte from 32 up mark text.
  constexpr std::uint32_t kBinaryMask = 0xf3ffc07fu;
  bool text = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b < 32 && (kBinaryMask >> b) & 1) return 0;
    if (b >= 32 || b == 9 || b == 10 || b == 13) text = true;
  }
  return text ? 1 : 0;
}

}  // namespace fw
