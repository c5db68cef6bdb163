// The parallel deflate: blocks compressed apart and joined must inflate as one raw stream to the
// input, on any number of threads, and give the same bytes on every thread count.
#include "archive/parallel_deflate.h"
#include "random_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Text-like bytes whose repeats lie tens of KiB apart: across block boundaries, so a block
// compressed without the previous 32 KiB loses them.
Bytes RepeatingText(std::size_t size) {
  const Bytes phrase = fw::test::RandomBytes(20000, 7);
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = "abcdefghijklmnop"[phrase[i % phrase.size()] & 15];
  return bytes;
}

Bytes Inflate(const Bytes& deflated, std::size_t expectedSize, int* result) {
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  Bytes out(expectedSize + 1);
  stream.next_in = const_cast<std::uint8_t*>(deflated.data());
  stream.avail_in = uInt(deflated.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  *result = inflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return out;
}

struct Stream {
  Bytes bytes;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  int firstDataType = fw::kUnknownData;
};

// Streams handed in one after the other in `blockSize` blocks; the joined output of each.
std::vector<Stream> Deflate(const std::vector<Bytes>& inputs, unsigned threads, std::size_t blockSize) {
  std::vector<Stream> streams(inputs.size());
  fw::ParallelDeflater deflater(threads, Z_DEFAULT_COMPRESSION);
  auto takeOne = [&] {
    const fw::DeflatedBlock block = deflater.TakeOldest();
    EXPECT_FALSE(block.failed);
    Stream& stream = streams.at(block.streamTag);
    stream.bytes.insert(stream.bytes.end(), block.bytes.begin(), block.bytes.end());
    stream.crc = fw::CombineCrc(stream.crc, block.inputCrc, block.inputSize);
    stream.size += block.inputSize;
    if (stream.firstDataType == fw::kUnknownData) stream.firstDataType = block.dataType;
  };
  for (std::size_t tag = 0; tag < inputs.size(); ++tag) {
    const Bytes& input = inputs[tag];
    std::size_t offset = 0;
    do {
      const std::size_t size = std::min(blockSize, input.size() - offset);
      while (!deflater.HasRoom()) takeOne();
      deflater.Add(tag, Bytes(input.begin() + offset, input.begin() + offset + size), offset + size == input.size());
      offset += size;
    } while (offset < input.size());
  }
  while (!deflater.Empty()) takeOne();
  return streams;
}

Bytes PlainDeflate(const Bytes& input) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, uLong(input.size())) + 16);
  stream.next_in = const_cast<std::uint8_t*>(input.data());
  stream.avail_in = uInt(input.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

using fw::kDeflateBlockSize;
using fw::kUnknownData;

TEST(ParallelDeflate, EveryThreadCountGivesOneStreamThatInflatesToTheInput) {
  struct Case {
    const char* what;
    Bytes input;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"exactly one block", RepeatingText(kDeflateBlockSize)},
      {"one block and one byte", RepeatingText(kDeflateBlockSize + 1)},
      {"several blocks, ragged end", RepeatingText(3 * kDeflateBlockSize + 17)},
      {"incompressible", fw::test::RandomBytes(2 * kDeflateBlockSize + 999, 3)},
  };
  for (unsigned threads : {1u, 2u, 8u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      const Stream stream = Deflate({c.input}, threads, kDeflateBlockSize).at(0);
      int result = 0;
      EXPECT_EQ(Inflate(stream.bytes, c.input.size(), &result), c.input);
      EXPECT_EQ(result, Z_STREAM_END);
      EXPECT_EQ(stream.size, c.input.size());
      EXPECT_EQ(stream.crc, std::uint32_t(crc32(0, c.input.data(), uInt(c.input.size()))));
    }
  }
}

TEST(ParallelDeflate, EveryThreadCountGivesTheSameBytes) {
  // One thread compresses the same blocks one after another: a build's bytes never depend on
  // the machine's cores.
  Bytes mixed = RepeatingText(2 * kDeflateBlockSize);
  const Bytes noise = fw::test::RandomBytes(3 * kDeflateBlockSize + 5, 4);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  for (const Bytes& input :
       {Bytes{}, RepeatingText(5 * kDeflateBlockSize + 3), fw::test::RandomBytes(kDeflateBlockSize, 4), mixed}) {
    const Bytes one = Deflate({input}, 1, kDeflateBlockSize).at(0).bytes;
    for (unsigned threads : {2u, 8u, 64u})
      EXPECT_EQ(Deflate({input}, threads, kDeflateBlockSize).at(0).bytes, one) << threads;
  }
}

TEST(ParallelDeflate, BlocksUseThePreviousBlocksAsDictionarySoTheSizeStaysThatOfOneStream) {
  const Bytes input = RepeatingText(40 * kDeflateBlockSize);
  const std::size_t plain = PlainDeflate(input).size();
  for (unsigned threads : {2u, 8u}) {
    const std::size_t parallel = Deflate({input}, threads, kDeflateBlockSize).at(0).bytes.size();
    EXPECT_LE(double(parallel), 1.005 * double(plain)) << threads << " threads";
  }
}

TEST(ParallelDeflate, StreamsBackToBackStayApartAndInOrder) {
  // A later stream must not lean on an earlier one's bytes as its dictionary.
  const Bytes text = RepeatingText(kDeflateBlockSize + 5000);
  const std::vector<Bytes> inputs = {text, Bytes{}, text, Bytes{'a', 'b'}, fw::test::RandomBytes(70000, 9)};
  for (unsigned threads : {1u, 3u}) {
    const std::vector<Stream> streams = Deflate(inputs, threads, 40000);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      int result = 0;
      EXPECT_EQ(Inflate(streams[i].bytes, inputs[i].size(), &result), inputs[i]) << i;
      EXPECT_EQ(result, Z_STREAM_END) << i;
    }
  }
}

TEST(ParallelDeflate, TheFirstBlockTellsTextFromBinaryAsAStreamingDeflateDoes) {
  for (unsigned threads : {1u, 2u}) {
    const std::vector<Stream> streams =
        Deflate({RepeatingText(3 * kDeflateBlockSize), fw::test::RandomBytes(3 * kDeflateBlockSize, 5), Bytes{}}, threads,
                kDeflateBlockSize);
    EXPECT_EQ(streams[0].firstDataType, Z_TEXT);
    EXPECT_EQ(streams[1].firstDataType, Z_BINARY);
    EXPECT_EQ(streams[2].firstDataType, Z_BINARY);
  }
}

}  // namespace
