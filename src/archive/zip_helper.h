// The program's layer over the ZIP library: how a folder tree becomes an archive (entry names,
// order, folder entries) and how an archive is unpacked below a folder. The library's types stay
// inside zip_helper.cpp.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/step_failure.h"

namespace fw {

// How an unpacking ended.
enum class UnpackOutcome {
  kUnpacked,        // every entry is below the destination
  kEntriesRefused,  // every entry is there except those refused for their names or ways (below)
  kFailed,          // the archive was refused, could not be read or an entry not written; what was
                    // written stays below the destination
};

// One packing or unpacking at a time; everything a call needs lives in that call. After a call
// the helper tells why it failed.
class CZipHelper {
 public:
  // Packs everything below `folder` into a new archive at `archivePath` (PackFolderInto). True
  // when the archive file exists afterwards. When the packing fails the partial archive is
  // deleted and the result is false.
  bool Pack(const std::wstring& folder, const std::wstring& archivePath, unsigned threads = 0);
  // Unpacks every entry below `destination`, only what can be decoded and checked:
  // - an archive holding any entry that is encrypted, a symbolic link, or compressed other than
  //   stored or deflated is refused whole, before anything is written (ReadArchive);
  // - an entry whose name would lead outside the destination, or to a device, or whose way runs
  //   through a junction or symbolic link already in the destination, is left out: nothing of it
  //   is written and the other entries are still unpacked;
  // - an entry that cannot be read whole (a damaged archive, a CRC-32 or size other than its
  //   central directory records) or written whole (a file that cannot be created, a failed
  //   write or close) ends the unpacking; the entries written so far stay.
  // The end record is found behind a comment of any length, and offsets that count from the
  // start of the file the archive lies in (an updater adjusted by `zip -A`) are followed.
  UnpackOutcome UnpackEntries(const std::wstring& archivePath, const std::wstring& destination);
  // The same for an archive that is a part of an open file: the `length` bytes from `start`,
  // every one read through `file`, whatever its path names meanwhile (a self-extracting
  // updater's package, read through the handle held on the updater). An entry whose path below
  // the destination is `reservedName` (as Windows would name the file: without regard to case,
  // trailing dots or blanks) is refused too: it would replace a file the caller wrote there.
  UnpackOutcome UnpackEntries(HANDLE file, std::uint64_t start, std::uint64_t length, const std::wstring& destination,
                              const std::wstring& reservedName = L"");
  // UnpackEntries, true only when every entry was unpacked.
  bool Unpack(const std::wstring& archivePath, const std::wstring& destination);

  // The system error of the step that ended the last call; 0 when the archive itself was at
  // fault or nothing failed.
  std::uint32_t GetLastSystemError() const { return m_dwLastError; }
  // What ended the last unpacking, in words that name the entry and what is wrong with it ("the
  // entry Data/x.bin is compressed with method 12 (BZip2), which the tool does not unpack"),
  // with the same system error; nothing failed when it is empty.
  const StepFailure& GetLastFailure() const { return m_lastFailure; }

 private:
  UnpackOutcome Fail(StepFailure failure);

  std::uint32_t m_dwLastError = 0;
  StepFailure m_lastFailure;
};

// Packs `folder` into `archivePath`; true when the archive file exists afterwards. A packing
// that failed part way leaves no archive behind.
bool ZipFolder(const std::wstring& folder, const std::wstring& archivePath, unsigned threads = 0);
// Unpacks `archivePath` below `destination`; true when the destination folder exists afterwards
// and no entry failed (refused entries are left out without failing the unpacking). On failure
// `systemError`, when given, receives the system error of the failed step (0 for a damaged
// archive).
bool UnzipArchive(const std::wstring& archivePath, const std::wstring& destination,
                  std::uint32_t* systemError = nullptr);

}  // namespace fw
