// The builder's parallel deflate: whatever the data and however it is cut into blocks, the joined
// blocks inflate with zlib to the data, with the CRC of the whole.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/parallel_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes choose the threads and the block sizes; the rest is the data.
  const unsigned threads = 1 + data[0] % 4;
  const std::uint16_t sizeSeed = std::uint16_t(data[1] | data[2] << 8);
  const int level = data[3] % 10;
  data += 4;
  size -= 4;

  std::vector<std::uint8_t> joined;
  std::uint32_t crc = 0;
  std::uint64_t total = 0;
  {
    fw::ParallelDeflater deflater(threads, level);
    auto take = [&] {
      const fw::DeflatedBlock block = deflater.TakeOldest();
      if (block.failed) std::abort();
      joined.insert(joined.end(), block.bytes.begin(), block.bytes.end());
      crc = fw::CombineCrc(crc, block.inputCrc, block.inputSize);
      total += block.inputSize;
    };
    std::size_t offset = 0;
    unsigned step = sizeSeed;
    do {
      step = step * 1103515245u + 12345u;
      const std::size_t blockSize = 1 + (step >> 8) % 70000;
      const std::size_t piece = blockSize < size - offset ? blockSize : size - offset;
      while (!deflater.HasRoom()) take();
      deflater.Add(0, std::vector<std::uint8_t>(data + offset, data + offset + piece), offset + piece == size);
      offset += piece;
    } while (offset < size);
    while (!deflater.Empty()) take();
  }

  std::vector<std::uint8_t> inflated(size + 1);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) std::abort();
  stream.next_in = joined.data();
  stream.avail_in = uInt(joined.size());
  stream.next_out = inflated.data();
  stream.avail_out = uInt(inflated.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = inflated.size() - stream.avail_out;
  const bool allUsed = stream.avail_in == 0;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || !allUsed || produced != size) std::abort();
  for (std::size_t i = 0; i < size; ++i)
    if (inflated[i] != data[i]) std::abort();
  if (total != size || crc != std::uint32_t(crc32(0, data, uInt(size)))) std::abort();
  return 0;
}
