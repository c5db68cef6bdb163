// How a folder tree becomes an archive, on any platform: entry names, their order, folder
// entries, times, and the deflating of the files on every core (archive/parallel_deflate.h).
// The platform lists folders and reads files (PackSource) and holds the output (ArchiveTarget);
// everything that decides a byte of the archive is here, so the Windows builder and the native
// fw-pack write the same archive from the same tree. Pure: minizip, zlib and the standard library.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/step_failure.h"
#include "archive/entry_time.h"
#include "archive/parallel_deflate.h"

namespace fw {

// The largest updater the tool unpacks again: its split refuses a file of 4 GiB or more.
constexpr std::uint64_t kLargestUpdater = 0xFFFFFFFFu;

struct PackOptions {
  unsigned threads = 0;  // 0: one per core; the bytes are the same for every count
  // Every entry's time (SOURCE_DATE_EPOCH); without it each entry takes its file's time.
  std::optional<EntryClock> fixedClock;
  // The archive may not grow past this many bytes (the updater's limit less its program image).
  std::uint64_t largestArchive = std::numeric_limits<std::uint64_t>::max();
  BlockCompressor compressor = DeflateBlock;  // a test hands in one that fails
};

// The platform's error codes for the failures the packing finds itself.
struct PackErrors {
  std::uint32_t outOfMemory = 0;
  std::uint32_t tooLarge = 0;    // the archive would pass PackOptions::largestArchive
  std::uint32_t writeFault = 0;  // a write that failed without an error of its own
  std::uint32_t badName = 0;     // a name that is no text (not UTF-8)
};

struct TreeItem {
  std::string name;  // UTF-8, one component
  bool isFolder = false;
};

// A file of the tree, opened for reading.
class PackFile {
 public:
  virtual ~PackFile() = default;
  // Up to `size` bytes; `read` is 0 at the end of the file.
  virtual StepFailure Read(std::uint8_t* buffer, std::size_t size, std::size_t& read) = 0;
};

// The tree being packed, as the platform sees it. `relative` is a path below the packed folder,
// components joined by '/' ("" is the folder itself).
class PackSource {
 public:
  virtual ~PackSource() = default;
  // The entries of a folder, in any order; a failure names the folder and the system error.
  virtual StepFailure ListFolder(const std::string& relative, std::vector<TreeItem>& items) = 0;
  // A folder's time as a local clock reading.
  virtual StepFailure FolderClock(const std::string& relative, EntryClock& clock) = 0;
  // Opens a file; its time as a local clock reading and its size.
  virtual StepFailure OpenFile(const std::string& relative, std::unique_ptr<PackFile>& file, EntryClock& clock,
                               std::uint64_t& size) = 0;
  // The path a failure text names.
  virtual std::wstring DisplayPath(const std::string& relative) const = 0;
  virtual PackErrors Errors() const = 0;
};

// The archive's output: a file open for reading and writing. Offsets count from where the
// archive starts. Each call returns 0 or the platform's error.
class ArchiveTarget {
 public:
  enum class Origin { kStart, kCurrent, kEnd };
  virtual ~ArchiveTarget() = default;
  virtual std::uint32_t Write(const void* bytes, std::size_t size) = 0;
  virtual std::uint32_t Read(void* bytes, std::size_t size, std::size_t& read) = 0;
  virtual std::uint32_t Tell(std::uint64_t& offset) = 0;
  virtual std::uint32_t Seek(std::int64_t offset, Origin origin) = 0;
};

// Packs the tree into the target, entry names rooted at `rootName` (the packed folder's own
// name): depth first, each folder's entries in the order of an NTFS listing (NameComesBefore,
// text/utf_text.h) whatever the platform lists, each subfolder's entry right before its content;
// folders stored, files deflated at the default level. Fails, naming the step and the path, when
// a folder cannot be listed, a file cannot be read whole, a block cannot be compressed, the
// archive would pass its limit or cannot be written; what was written is then useless.
StepFailure PackTree(ArchiveTarget& target, PackSource& source, const std::string& rootName,
                     const PackOptions& options);

}  // namespace fw
