// The whole reading of a package archive over fuzz bytes: the end record search, the ZIP
// library's own parsing of the directory and the entries (its unzip.c built with the same
// instrumentation), the entry checks and the CRC-32 and size checks. The reading may fail in
// any way but a crash; when it succeeds, every entry the sink took came out as its record says.
// The first byte chooses how many bytes of a file lie before the window (an updater's image).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/archive_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Takes every entry, checks its bytes independently of the reader, and stops an entry that
// would inflate past a bound (an archive bomb costs the fuzzer time, not a finding).
class CheckingSink : public fw::EntrySink {
 public:
  fw::StepFailure Begin(const fw::ArchiveEntry& entry, bool& take) override {
    Require(!m_open);
    take = entry.rawName.empty() || entry.rawName.back() != '/';
    m_open = take;
    m_expected = entry.size;
    m_total = 0;
    return {};
  }
  fw::StepFailure Write(const std::uint8_t* data, std::size_t size) override {
    Require(m_open && size > 0);
    m_total += size;
    Require(m_total <= m_expected);  // the library never hands more than the record says
    if (m_total > kBound) return fw::StepFailure(L"over the fuzz bound", 0);
    return {};
  }
  fw::StepFailure End() override {
    Require(m_open);
    m_open = false;
    m_allWhole = m_allWhole && m_total == m_expected;
    return {};
  }
  bool AllWhole() const { return m_allWhole; }
  bool Open() const { return m_open; }

 private:
  static constexpr std::uint64_t kBound = 8 << 20;
  bool m_open = false;
  bool m_allWhole = true;
  std::uint64_t m_expected = 0;
  std::uint64_t m_total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t bytesBefore = std::uint64_t(data[0]) * 97;
  fw::BufferBytes bytes(data + 1, size - 1);
  CheckingSink sink;
  const fw::ArchiveReading reading = fw::ReadArchive(bytes, bytesBefore, sink);
  Require(!sink.Open());  // every entry taken was ended
  if (!reading.Failed()) Require(sink.AllWhole());
  Require(reading.reason.empty() || reading.reason.find('\0') == std::string::npos);
  return 0;
}
