#include "archive/block_choice.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace fw {
namespace {

constexpr std::size_t kLargestStoredBlock = 65535;
constexpr std::size_t kStoredHeaderSize = 5;  // the block's 3 bits padded to a byte, LEN, NLEN

// Evenly spread bytes can still repeat (a table counting 0 to 255, runs of every value): how many
// positions start four bytes seen at the last position with the same hash, within deflate's
// window. Noise has next to none.
std::size_t CountRepeats(const std::uint8_t* data, std::size_t size) {
  constexpr unsigned kHashBits = 12;
  constexpr std::size_t kWindow = 32 * 1024;
  std::uint32_t last[1u << kHashBits];
  std::fill(std::begin(last), std::end(last), 0xFFFFFFFFu);
  std::size_t repeats = 0;
  for (std::size_t i = 0; i + 4 <= size; ++i) {
    const std::uint32_t word = std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                               std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24;
    const std::uint32_t hash = (word * 2654435761u) >> (32 - kHashBits);
    const std::uint32_t before = last[hash];
    if (before != 0xFFFFFFFFu && i - before <= kWindow && std::memcmp(data + before, data + i, 4) == 0) ++repeats;
    last[hash] = std::uint32_t(i);
  }
  return repeats;
}

}  // namespace

bool LooksIncompressible(const std::uint8_t* data, std::size_t size) {
  if (size < kSmallestNoiseTest) return false;
  std::uint64_t counts[256] = {};
  for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
  std::uint64_t collisions = 0;
  for (const std::uint64_t count : counts) collisions += count * count;
  // Noise gives n²/256 + n on average, give or take a few hundredths of n.
  const std::uint64_t n = size;
  if (256 * collisions > n * n + 512 * n) return false;
  return CountRepeats(data, size) * 64 < size;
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
