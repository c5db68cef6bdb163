// The reading of a whole archive for its unpacking: the end records found here (FindArchiveEnd),
// every entry checked before any is read (EntryRefusal), then each entry's data decoded by the
// ZIP library and handed to a sink, its CRC-32 and size checked against the central directory.
// Pure: the sink decides where the data goes (files below a folder on Windows, nowhere in the
// fuzz target).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/step_failure.h"
#include "archive/archive_bytes.h"

namespace fw {

struct ArchiveEntry {
  std::string rawName;     // the name's bytes as the central directory holds them
  std::uint64_t size = 0;  // uncompressed size, as the central directory records it
};

// Where the entries go. Each call returns the failure that ends the reading, or nothing.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // An entry whose data is about to be read. `take` false: its data is not read (a folder made,
  // an entry left out) and the reading goes on with the next one.
  virtual StepFailure Begin(const ArchiveEntry& entry, bool& take) = 0;
  virtual StepFailure Write(const std::uint8_t* data, std::size_t size) = 0;
  // After every Begin that took the entry, once its data has ended (whole or not).
  virtual StepFailure End() = 0;
};

// How the reading ended. Nothing is wrong when both the reason and the sink's failure are empty.
struct ArchiveReading {
  std::string entryName;          // raw name of the entry at fault; empty when the archive is
  std::string reason;             // what is wrong with it, ASCII words ("is encrypted (...)")
  std::uint32_t systemError = 0;  // of the read that failed, when one did
  StepFailure sinkFailure;        // the sink's, when it ended the reading
  bool Failed() const { return !reason.empty() || sinkFailure.Failed(); }
};

// Reads the archive in `bytes`, `bytesBefore` bytes into its file (see FindArchiveEnd). When
// any entry is encrypted, a link or compressed other than stored or deflated, no entry reaches
// the sink. An entry whose data does not decode, or whose CRC-32 or size differs from its
// central directory record, ends the reading after the sink has had its bytes: the sink keeps
// what it wrote where it wrote it.
ArchiveReading ReadArchive(ArchiveBytes& bytes, std::uint64_t bytesBefore, EntrySink& sink);

}  // namespace fw
