// Which form a deflate block takes: a block whose bytes look like noise (already compressed or
// encrypted firmware) is written as stored deflate blocks instead of being searched for
// matches it does not have. Every rule here reads the block's bytes alone and uses integer
// arithmetic only, so the choice is the same on every machine, build and thread count. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

// Blocks shorter than this are always deflated (and kept stored only when that came out larger).
constexpr std::size_t kSmallestNoiseTest = 4096;

// True when deflate would not shrink the bytes: they are spread evenly over the 256 values (the
// sum of the squared byte counts lies within 2n of n²/256, the value of uniform noise) and
// hardly a position starts four bytes seen shortly before (fewer than one in 64).
bool LooksIncompressible(const std::uint8_t* data, std::size_t size);

// The size of `size` bytes as stored deflate blocks (5 header bytes per 65535 bytes of data).
std::size_t StoredBlocksSize(std::size_t size);

// Appends `size` bytes as stored deflate blocks, starting on a byte boundary; `last` sets the
// final-block bit of the last of them. The stream stays on a byte boundary afterwards.
void AppendStoredBlocks(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out);

// zlib's guess whether bytes are text (1) or binary (0), by its rule: any control byte other
// than tab, line feed, carriage return and the few it allows means binary.
int GuessDataType(const std::uint8_t* data, std::size_t size);

}  // namespace fw
