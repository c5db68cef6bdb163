// Deflate on every core, as pigz does: a stream is cut into blocks, each block is compressed on
// its own with the stream's previous 32 KiB as preset dictionary and ends on a byte boundary
// (a sync flush; the stream's last block finishes it), so the blocks joined in order are one
// valid raw deflate stream. A block that looks like noise, or that deflate would make larger, is
// written as stored blocks (archive/block_choice.h). Whatever the thread count the same blocks
// are compressed the same way, so the bytes never depend on the machine: one thread compresses
// them one after another on the caller's thread. Pure: zlib and the standard library.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fw {

constexpr std::size_t kDeflateBlockSize = 128 * 1024;
constexpr std::size_t kDeflateDictionarySize = 32 * 1024;  // the deflate window

// The threads a packing uses when none are asked for: one per core.
unsigned DefaultDeflateThreads();

// zlib's guess at the data of a stream (Z_BINARY 0, Z_TEXT 1), from its first deflate block;
// kUnknownData until that block has been written.
constexpr int kUnknownData = 2;

// One block of a stream, compressed.
struct DeflatedBlock {
  std::uint64_t streamTag = 0;  // what the caller gave the stream
  bool lastOfStream = false;
  bool failed = false;  // zlib refused, or memory ran out; the stream is lost
  std::vector<std::uint8_t> bytes;
  std::uint32_t inputCrc = 0;  // CRC-32 of the block's input alone
  std::uint64_t inputSize = 0;
  int dataType = kUnknownData;  // of the stream so far
};

// The CRC-32 of two pieces one after the other, from theirs. The second is one block: its size
// fits zlib's offset type on every platform.
std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

// Compresses `data` as one block: `dictionary` is what came before it in the stream; `last`
// finishes the stream, otherwise the block ends on a byte boundary (a sync flush, or stored
// blocks). Noise and data that deflate would grow come out as stored blocks.
DeflatedBlock DeflateBlock(const std::uint8_t* dictionary, std::size_t dictionarySize, const std::uint8_t* data,
                           std::size_t size, bool last, int level);

// What compresses one block: DeflateBlock, or in a test a compressor that fails. It may throw
// (std::bad_alloc from a buffer): the block then comes back failed, on whatever thread it ran.
using BlockCompressor = std::function<DeflatedBlock(const std::uint8_t* dictionary, std::size_t dictionarySize,
                                                    const std::uint8_t* data, std::size_t size, bool last, int level)>;

// Compresses streams one after the other, block by block, on `threads` threads; the blocks come
// back in the order they were handed in. At most `window` blocks are held at a time: the caller
// takes the oldest before adding when HasRoom() says no, so memory stays bounded whatever the
// streams' sizes. One object per packing; used from one thread.
class ParallelDeflater {
 public:
  ParallelDeflater(unsigned threads, int level, BlockCompressor compressor = DeflateBlock);
  ~ParallelDeflater();
  ParallelDeflater(const ParallelDeflater&) = delete;
  ParallelDeflater& operator=(const ParallelDeflater&) = delete;

  // Hands in the next block of the current stream (a new stream starts after a last block).
  void Add(std::uint64_t streamTag, std::vector<std::uint8_t> data, bool last);
  bool HasRoom() const;
  bool Empty() const;
  // The oldest block handed in, compressed (waits for it). Only when !Empty().
  DeflatedBlock TakeOldest();

 private:
  struct Job;
  void Work();
  void StopWorkers();
  DeflatedBlock Compress(const Job& job) const;

  const unsigned m_nThreads;
  const int m_nLevel;
  const std::size_t m_nWindow;
  const BlockCompressor m_compressor;
  std::vector<std::uint8_t> m_dictionary;   // the current stream's last bytes so far
  std::deque<std::unique_ptr<Job>> m_jobs;  // in the order handed in
  std::size_t m_nNextToStart = 0;           // index into m_jobs of the first job no worker took
  mutable std::mutex m_mutex;
  std::condition_variable m_workAvailable;
  std::condition_variable m_jobDone;
  bool m_bStopping = false;
  std::vector<std::thread> m_workers;
};

}  // namespace fw
