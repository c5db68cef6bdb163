// Where an archive's records are: the end of central directory record found as Info-ZIP's unzip
// finds it (behind a comment of up to 65,535 bytes), its ZIP64 records, and from where the
// archive's offsets count. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_bytes.h"

namespace fw {

struct ArchiveEnd {
  std::uint64_t endRecord = 0;  // window offset of the end of central directory record
  std::uint16_t commentLength = 0;
  std::uint64_t entries = 0;
  std::uint64_t directoryStart = 0;  // window offset of the central directory
  std::uint64_t directorySize = 0;
  // Window offset of the archive's offset 0: where the offsets recorded in it count from. 0 for
  // an archive on its own; negative for an updater whose offsets `zip -A` made count from the
  // file's start; positive when other bytes come before the archive in the window.
  std::int64_t origin = 0;
  bool zip64 = false;
  std::uint64_t zip64Record = 0;          // window offset of the ZIP64 end record (zip64 only)
  std::uint64_t zip64Locator = 0;         // window offset of its locator (zip64 only)
  std::uint64_t recordedZip64Offset = 0;  // what the locator records for the ZIP64 end record
};

struct ArchiveEndSearch {
  std::optional<ArchiveEnd> end;
  std::string reason;  // when none: why, in words ("has no end of central directory record")
};

// Finds the end records of the archive in `bytes`, `bytesBefore` bytes into its file (the
// archive's offsets may count from the file's start, never from before it). The end record is
// the last signature within the last 65,557 bytes whose comment length matches the bytes that
// follow it exactly, or else but for up to seven zero bytes (a signing tool's padding). The central directory must end
// where the end records begin (or the ZIP64 end record, when its locator precedes the end record), and its first entry
// must lie where the offsets say. A failed read gives no end (bytes.Error() tells why).
ArchiveEndSearch FindArchiveEnd(ArchiveBytes& bytes, std::uint64_t bytesBefore);

}  // namespace fw
