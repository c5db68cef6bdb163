// How the package archive is unpacked below a folder: the program's one unpacking, which the
// self-extraction runs on its own updater (the packing is archive/folder_packer.h).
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

// How an unpacking ended and, for kFailed, why: the step in words that name the entry and what is
// wrong with it ("the entry Data/x.bin is compressed with method 12 (BZip2), which the tool does
// not unpack") or the file call that failed, with its system error (0 when the archive itself was
// at fault).
struct Unpacking {
  UnpackOutcome outcome = UnpackOutcome::kUnpacked;
  StepFailure failure;
};

// Unpacks the archive that is a part of an open file, the `length` bytes from `start`, every one
// read through `file` whatever its path names meanwhile (a self-extracting updater's package,
// read through the handle held on the updater), below the folder `destination`, which must be
// there: the caller makes it (and holds it) as it needs. Only what can be decoded and checked is
// written:
// - an archive holding any entry that is encrypted, a symbolic link, or compressed other than
//   stored or deflated is refused whole, before anything is written (ReadArchive);
// - an entry whose name would lead outside the destination, or to a device, or whose way runs
//   through a junction or symbolic link already in the destination, is left out: nothing of it
//   is written and the other entries are still unpacked;
// - an entry whose path below the destination is `reservedName` (as Windows would name the file:
//   without regard to case, trailing dots or blanks) is left out too: it would replace a file
//   the caller wrote there;
// - an entry that cannot be read whole (a damaged archive, a CRC-32 or size other than its
//   central directory records) or written whole (a file that cannot be created, a failed
//   write or close) ends the unpacking; the entries written so far stay.
// The end record is found behind a comment of any length, and offsets that count from the
// start of the file the archive lies in (an updater adjusted by `zip -A`) are followed.
Unpacking UnzipArchive(HANDLE file, std::uint64_t start, std::uint64_t length, const std::wstring& destination,
                       const std::wstring& reservedName = L"");

}  // namespace fw
