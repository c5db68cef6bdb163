// Whole-file reads and checked writes: the builder and the firmware image of the storage update.
// (The self-extraction copies the updater in pieces: it may be large.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

// A whole file's bytes, or why they could not be read.
struct WholeFile {
  std::vector<std::uint8_t> bytes;
  StepFailure failure;  // the call that failed (opening, measuring, reading) and its system error
};

// The file's bytes; a failure when it cannot be opened (the open's error), is 4 GiB or larger
// (ERROR_FILE_TOO_LARGE), or fewer bytes arrive than its size (ERROR_HANDLE_EOF). Allocation
// failures throw, as for any vector.
WholeFile ReadWholeFile(const std::wstring& path);

// Writes the bytes at the open file's position; a failure, with the error of the write that
// failed, unless every byte was written. `what` names the file in the failure's step.
StepFailure WriteBytesTo(const FileHandle& target, const std::uint8_t* bytes, std::size_t length,
                         const std::wstring& what);

}  // namespace fw
