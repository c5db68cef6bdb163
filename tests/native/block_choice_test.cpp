// Stored blocks: noise is stored, text deflated, a mixed stream gets each block its own form; the
// choice reads the block's bytes alone, so zlib inflates every stream and every thread count
// writes the same bytes. A block compressor that throws fails its block, on any thread.
#include "archive/block_choice.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "archive/parallel_deflate.h"
#include "random_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fw::kDeflateBlockSize;

Bytes Text(std::size_t size) {
  static const char kWords[] = "firmware image version model Quorvel scanner card battery ";
  Bytes bytes(size);
  std::mt19937 rng(11);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(kWords[(i + rng() % 3) % (sizeof kWords - 1)]);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Deflated {
  std::vector<fw::DeflatedBlock> blocks;
  Bytes joined;
};

Deflated DeflateStream(const Bytes& input, unsigned threads, fw::BlockCompressor compressor = fw::DeflateBlock) {
  Deflated out;
  fw::ParallelDeflater deflater(threads, Z_DEFAULT_COMPRESSION, compressor);
  auto take = [&] {
    out.blocks.push_back(deflater.TakeOldest());
    out.joined.insert(out.joined.end(), out.blocks.back().bytes.begin(), out.blocks.back().bytes.end());
  };
  std::size_t offset = 0;
  do {
    const std::size_t size = std::min(kDeflateBlockSize, input.size() - offset);
    while (!deflater.HasRoom()) take();
    deflater.Add(0, Bytes(input.begin() + offset, input.begin() + offset + size), offset + size == input.size());
    offset += size;
  } while (offset < input.size());
  while (!deflater.Empty()) take();
  return out;
}

Bytes Inflate(const Bytes& deflated, std::size_t expected) {
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  Bytes out(expected + 1);
  stream.next_in = const_cast<std::uint8_t*>(deflated.data());
  stream.avail_in = uInt(deflated.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int result = inflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END && stream.avail_in == 0 ? out : Bytes{};
}

// Whether block `index` of `input` came out as the block's bytes in stored blocks, all of it.
bool CameOutStored(const fw::DeflatedBlock& block, const Bytes& input, std::size_t index) {
  const std::size_t start = index * kDeflateBlockSize;
  const std::size_t size = std::min(kDeflateBlockSize, input.size() - start);
  Bytes stored;
  fw::AppendStoredBlocks(input.data() + start, size, block.lastOfStream, stored);
  return block.bytes == stored;
}

TEST(BlockChoice, NoiseIsStoredTextDeflatedAndZlibInflatesEveryStreamAlike) {
  struct Case {
    const char* what;
    Bytes input;
    std::vector<bool> stored;  // per block
  };
  const Case cases[] = {
      {"noise", fw::test::RandomBytes(2 * kDeflateBlockSize + 333, 1), {true, true, true}},
      {"text", Text(2 * kDeflateBlockSize), {false, false}},
      {"text, noise, text",
       Join({Text(kDeflateBlockSize), fw::test::RandomBytes(kDeflateBlockSize, 2), Text(1000)}),
       {false, true, false}},
      // Half noise, half padding: deflate still halves it.
      {"noise and padding in one block",
       Join({fw::test::RandomBytes(kDeflateBlockSize / 2, 3), Bytes(kDeflateBlockSize / 2, 0xFF)}),
       {false}},
      // Too short for the noise test: deflated, then stored because that came out larger.
      {"a little noise", fw::test::RandomBytes(1000, 4), {true}},
      {"empty", {}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Deflated one = DeflateStream(c.input, 1);
    ASSERT_EQ(one.blocks.size(), c.stored.size());
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      EXPECT_FALSE(one.blocks[i].failed);
      EXPECT_EQ(CameOutStored(one.blocks[i], c.input, i), c.stored[i]) << "block " << i;
      // Never more than the data and its stored headers.
      EXPECT_LE(one.blocks[i].bytes.size(), fw::StoredBlocksSize(one.blocks[i].inputSize)) << "block " << i;
    }
    EXPECT_EQ(Inflate(one.joined, c.input.size()), c.input);
    for (unsigned threads : {2u, 8u}) EXPECT_EQ(DeflateStream(c.input, threads).joined, one.joined) << threads;
  }
}

TEST(BlockChoice, StoredBlocksSplitAt65535BytesAndOnlyTheStreamsLastIsFinal) {
  const Bytes data = fw::test::RandomBytes(140000, 5);
  Bytes notLast;
  fw::AppendStoredBlocks(data.data(), data.size(), false, notLast);
  ASSERT_EQ(notLast.size(), fw::StoredBlocksSize(data.size()));
  EXPECT_EQ(notLast.size(), data.size() + 3 * 5);
  EXPECT_EQ(notLast[0], 0);
  Bytes last;
  fw::AppendStoredBlocks(data.data(), data.size(), true, last);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[5 + 65535], 0);
  EXPECT_EQ(last[2 * (5 + 65535)], 1);
  EXPECT_EQ(Inflate(last, data.size()), data);
  Bytes empty;
  fw::AppendStoredBlocks(nullptr, 0, true, empty);
  EXPECT_EQ(empty, (Bytes{1, 0, 0, 0xFF, 0xFF}));
}

TEST(BlockChoice, TheNoiseTestReadsTheSpreadOfTheBytes) {
  EXPECT_TRUE(fw::LooksIncompressible(fw::test::RandomBytes(kDeflateBlockSize, 6).data(), kDeflateBlockSize));
  EXPECT_TRUE(fw::LooksIncompressible(fw::test::RandomBytes(fw::kSmallestNoiseTest, 7).data(), fw::kSmallestNoiseTest));
  EXPECT_FALSE(fw::LooksIncompressible(fw::test::RandomBytes(fw::kSmallestNoiseTest - 1, 7).data(), fw::kSmallestNoiseTest - 1));
  EXPECT_FALSE(fw::LooksIncompressible(Text(kDeflateBlockSize).data(), kDeflateBlockSize));
  // Noise with every tenth byte a zero: structure deflate can use.
  Bytes skewed = fw::test::RandomBytes(kDeflateBlockSize, 8);
  for (std::size_t i = 0; i < skewed.size(); i += 10) skewed[i] = 0;
  EXPECT_FALSE(fw::LooksIncompressible(skewed.data(), skewed.size()));
  // Every byte value equally often, but repeating: runs, and a table counting 0 to 255 over and
  // over. The spread alone cannot tell them from noise; the repeats can.
  Bytes runs(kDeflateBlockSize);
  Bytes counting(kDeflateBlockSize);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i] = std::uint8_t(i / 512);
    counting[i] = std::uint8_t(i);
  }
  EXPECT_FALSE(fw::LooksIncompressible(runs.data(), runs.size()));
  EXPECT_FALSE(fw::LooksIncompressible(counting.data(), counting.size()));
  // Noise repeated within deflate's window: evenly spread, and every position repeats.
  const Bytes piece = fw::test::RandomBytes(16 * 1024, 9);
  const Bytes twice = Join({piece, piece, piece, piece});
  EXPECT_FALSE(fw::LooksIncompressible(twice.data(), twice.size()));
}

TEST(BlockChoice, ACompressorThatThrowsFailsItsBlockOnEveryThreadCount) {
  const Bytes input = Text(4 * kDeflateBlockSize);
  int calls = 0;
  std::mutex counting;
  const fw::BlockCompressor throwsOnSecond = [&](const std::uint8_t* dictionary, std::size_t dictionarySize,
                                                 const std::uint8_t* data, std::size_t size, bool last, int level) {
    {
      std::lock_guard<std::mutex> lock(counting);
      if (++calls == 2) throw std::bad_alloc();
    }
    return fw::DeflateBlock(dictionary, dictionarySize, data, size, last, level);
  };
  for (unsigned threads : {1u, 3u}) {
    calls = 0;
    const Deflated out = DeflateStream(input, threads, throwsOnSecond);
    int failed = 0;
    for (const fw::DeflatedBlock& block : out.blocks) failed += block.failed ? 1 : 0;
    EXPECT_EQ(failed, 1) << threads;
    EXPECT_EQ(out.blocks.size(), 4u);
    EXPECT_TRUE(out.blocks.back().lastOfStream);
  }
}

}  // namespace
