// The simulator's file-system seam (src/win/file_system_seam.h): it counts the calls of the
// file-system layer, records what they were handed while recording is on, and makes a chosen call
// fail with a chosen system error, once or from there on. Tests arm it in-process; FW_sim.exe also
// reads FW_SIM_FILE_FAILURE="<call number>:<error>[:persistent]" at its first call, so a whole
// run of the program can be failed at one call. FW.exe has none of it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/file_system_seam.h"

namespace fw_sim {

struct RecordedFileCall {
  fw::FileSystemCall call;
  std::wstring strPath;
  std::wstring strSecurity;  // the security descriptor handed over, as SDDL; empty: none
  std::uint32_t injectedError = 0;
};

// While alive: counts from 0, records every call, and fails call number `failAt` (1 for the
// first; 0 for none) with `error`, and every later one too when `persistent`. Not nested; the
// calls are counted on any thread.
class ScopedFileFailure {
 public:
  ScopedFileFailure(std::uint64_t failAt, std::uint32_t error, bool persistent = false);
  ~ScopedFileFailure();
  ScopedFileFailure(const ScopedFileFailure&) = delete;
  ScopedFileFailure& operator=(const ScopedFileFailure&) = delete;

  std::uint64_t Calls() const;
  std::vector<RecordedFileCall> Recorded() const;
  // Whether the chosen call was reached, so its failure was injected.
  bool Injected() const;
};

// While alive: counts the calls of the layer from 0 and runs `action` once, just before call
// number `actAt` (1 for the first) is made, on the thread making it: what another program could
// do at that moment. The action must not call the layer itself. Independent of ScopedFileFailure.
class ScopedFileAction {
 public:
  ScopedFileAction(std::uint64_t actAt, std::function<void()> action);
  ~ScopedFileAction();
  ScopedFileAction(const ScopedFileAction&) = delete;
  ScopedFileAction& operator=(const ScopedFileAction&) = delete;

  std::uint64_t Calls() const;
  bool Acted() const;  // whether call `actAt` was reached
};

const wchar_t* FileCallName(fw::FileSystemCall call);

}  // namespace fw_sim
