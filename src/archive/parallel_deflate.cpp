#include "archive/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>

#include "archive/block_choice.h"

namespace fw {
namespace {

// The settings every entry of our archives is deflated with: a raw stream, the full window.
constexpr int kRawWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = 8;

// Runs deflate with `flush` until it has taken all input and written everything it may,
// growing `out` as needed. False when zlib reports an error.
bool DeflateAll(z_stream& stream, int flush, std::vector<std::uint8_t>& out) {
  for (;;) {
    const std::size_t before = out.size();
    const std::size_t room = std::max<std::size_t>(deflateBound(&stream, stream.avail_in) + 64, 16 * 1024);
    out.resize(before + room);
    stream.next_out = out.data() + before;
    stream.avail_out = uInt(room);
    const int result = deflate(&stream, flush);
    out.resize(before + (room - stream.avail_out));
    if (result == Z_STREAM_END) return true;
    if (result != Z_OK && result != Z_BUF_ERROR) return false;
    // Done when the input is used up and zlib did not fill the space it was given.
    if (stream.avail_in == 0 && stream.avail_out > 0 && flush != Z_FINISH) return true;
  }
}

}  // namespace

unsigned DefaultDeflateThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

std::uint32_t CombineCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  return std::uint32_t(crc32_combine(first, second, z_off_t(secondSize)));
}

DeflatedBlock DeflateBlock(const std::uint8_t* dictionary, std::size_t dictionarySize, const std::uint8_t* data,
                           std::size_t size, bool last, int level) {
  DeflatedBlock block;
  block.lastOfStream = last;
  block.inputSize = size;
  block.inputCrc = std::uint32_t(crc32(0, data, uInt(size)));
  // Noise is stored at once: searching it for matches costs most of the time and gains nothing.
  if (LooksIncompressible(data, size)) {
    AppendStoredBlocks(data, size, last, block.bytes);
    block.dataType = GuessDataType(data, size);
    return block;
  }
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    block.failed = true;
    return block;
  }
  if (dictionarySize > kDeflateDictionarySize) {
    dictionary += dictionarySize - kDeflateDictionarySize;
    dictionarySize = kDeflateDictionarySize;
  }
  bool ok = dictionarySize == 0 || deflateSetDictionary(&stream, dictionary, uInt(dictionarySize)) == Z_OK;
  stream.next_in = const_cast<std::uint8_t*>(data);
  stream.avail_in = uInt(size);
  ok = ok && DeflateAll(stream, last ? Z_FINISH : Z_SYNC_FLUSH, block.bytes);
  block.dataType = stream.data_type;
  deflateEnd(&stream);
  block.failed = !ok;
  // What deflate made larger goes stored after all: never more than the data and its headers.
  if (ok && size > 0 && block.bytes.size() > StoredBlocksSize(size)) {
    block.bytes.clear();
    AppendStoredBlocks(data, size, last, block.bytes);
  }
  return block;
}

struct ParallelDeflater::Job {
  std::uint64_t streamTag = 0;
  std::vector<std::uint8_t> dictionary;
  std::vector<std::uint8_t> data;
  bool last = false;
  bool done = false;
  DeflatedBlock result;
};

ParallelDeflater::ParallelDeflater(unsigned threads, int level, BlockCompressor compressor)
    : m_nThreads(threads == 0 ? 1 : threads),
      m_nLevel(level),
      m_nWindow(m_nThreads <= 1 ? 1 : 4 * m_nThreads),
      m_compressor(std::move(compressor)) {
  if (m_nThreads <= 1) return;  // the caller's thread compresses each block as it is added
  try {
    for (unsigned i = 0; i < m_nThreads; ++i) m_workers.emplace_back([this] { Work(); });
  } catch (...) {
    // A thread that cannot start ends the packing; those that started must end first.
    StopWorkers();
    throw;
  }
}

DeflatedBlock ParallelDeflater::Compress(const Job& job) const {
  // No exception may leave a worker (it would end the process): a block that could not be
  // compressed comes back failed, and the packing fails with it.
  try {
    DeflatedBlock block = m_compressor(job.dictionary.data(), job.dictionary.size(), job.data.data(), job.data.size(),
                                       job.last, m_nLevel);
    block.streamTag = job.streamTag;
    block.lastOfStream = job.last;
    return block;
  } catch (...) {
    DeflatedBlock block;
    block.streamTag = job.streamTag;
    block.lastOfStream = job.last;
    block.failed = true;
    return block;
  }
}

void ParallelDeflater::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = true;
  }
  m_workAvailable.notify_all();
  for (std::thread& worker : m_workers) worker.join();
  m_workers.clear();
}

ParallelDeflater::~ParallelDeflater() { StopWorkers(); }

void ParallelDeflater::Add(std::uint64_t streamTag, std::vector<std::uint8_t> data, bool last) {
  auto job = std::make_unique<Job>();
  job->streamTag = streamTag;
  job->last = last;
  job->dictionary = m_dictionary;
  // The next block's dictionary: the last 32 KiB of the stream so far.
  if (last) {
    m_dictionary.clear();
  } else if (data.size() >= kDeflateDictionarySize) {
    m_dictionary.assign(data.end() - kDeflateDictionarySize, data.end());
  } else {
    m_dictionary.insert(m_dictionary.end(), data.begin(), data.end());
    if (m_dictionary.size() > kDeflateDictionarySize)
      m_dictionary.erase(m_dictionary.begin(), m_dictionary.end() - kDeflateDictionarySize);
  }
  job->data = std::move(data);
  if (m_workers.empty()) {
    job->result = Compress(*job);
    job->data = {};
    job->dictionary = {};
    job->done = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    ++m_nNextToStart;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_workAvailable.notify_one();
}

bool ParallelDeflater::HasRoom() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_jobs.size() < m_nWindow;
}

bool ParallelDeflater::Empty() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_jobs.empty();
}

DeflatedBlock ParallelDeflater::TakeOldest() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_jobDone.wait(lock, [this] { return m_jobs.front()->done; });
  std::unique_ptr<Job> job = std::move(m_jobs.front());
  m_jobs.pop_front();
  --m_nNextToStart;
  return std::move(job->result);
}

void ParallelDeflater::Work() {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_workAvailable.wait(lock, [this] { return m_bStopping || m_nNextToStart < m_jobs.size(); });
      if (m_bStopping) return;
      job = m_jobs[m_nNextToStart++].get();
    }
    DeflatedBlock block = Compress(*job);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      job->result = std::move(block);
      job->data = {};
      job->dictionary = {};
      job->done = true;
    }
    m_jobDone.notify_all();
  }
}

}  // namespace fw
