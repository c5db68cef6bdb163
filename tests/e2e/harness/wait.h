// Polling with a deadline: the harness waits on other processes it cannot be told about.
#pragma once

#include <windows.h>

namespace fw_e2e {

constexpr DWORD kPollIntervalMs = 100;

// Calls `done` until it returns true or `timeoutMs` has passed (checked once more at
// the end). Returns the last result.
template <typename Predicate>
bool PollUntil(Predicate done, DWORD timeoutMs, DWORD intervalMs = kPollIntervalMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(intervalMs);
  }
}

}  // namespace fw_e2e
