// Starts the unpacked program copy as a program and nothing else: CreateProcessW with the copy's
// full path as the application name and a quoted command line, so no file association, search
// path or command interpreter decides what runs (an elevated start must never consult the user's
// own classes). The self-extraction relaunches with "-quorvel"; a caller that must report the
// copy's outcome waits for it and takes its exit code.
#pragma once
#include <cstdint>
#include <string>

#include "base/step_failure.h"

namespace fw {

enum class CopyWait {
  kNoWait,       // return once the copy has started
  kUntilItEnds,  // return when the copy has ended, with its exit code
};

struct CopyStart {
  StepFailure failure;         // why the copy did not start (or could not be waited for)
  std::uint32_t exitCode = 0;  // the copy's exit code, when waited for
  bool Started() const { return !failure.Failed(); }
};

// The command line the copy gets: its path in quotes, a space and `argumentTail` (nothing more
// when the tail is empty). A path holds no quote, so quoting it is enough.
std::wstring ProgramCopyCommandLine(const std::wstring& programCopy, const std::wstring& argumentTail);

// Starts `programCopy` (a full path) with `argumentTail` (e.g. "-quorvel", or "-quorvel -quiet"),
// shown normally, in the caller's current folder. With CopyWait::kUntilItEnds it waits for the
// copy to end and returns its exit code; the failure then names the wait that failed. Only for a
// thread without windows: the wait pumps no messages.
CopyStart StartProgramCopy(const std::wstring& programCopy, const std::wstring& argumentTail,
                           CopyWait wait = CopyWait::kNoWait);

}  // namespace fw
