// What failed and why: the step in words and the system error captured at the call that failed
// (0 when the failure has no system error). Returned beside a result, as an archiver carries its
// HRESULT, so no caller reads GetLastError after other calls or cleanup have run. Ground floor:
// includes nothing of the tool (src/base is the floor every other folder may include).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace fw {

// What a wrapper whose callers take errors as numbers returns for a call that failed but named no
// system error (a stale last error would name another call's): an application's own code, bit
// 29 set, which no system error carries. A StepFailure made from it says so in its step and
// carries 0.
constexpr std::uint32_t kFailedWithoutSystemError = 0x20000001;

struct StepFailure {
  std::wstring strStep;  // empty: nothing failed
  std::uint32_t systemError = 0;

  StepFailure() = default;
  StepFailure(std::wstring step, std::uint32_t error) : strStep(std::move(step)), systemError(error) {}
  bool Failed() const { return !strStep.empty(); }
  // The same failure told within the caller's step ("main window: the update thread could not
  // start: " and the failed call), its system error kept.
  StepFailure Within(const std::wstring& callerStep) const { return StepFailure(callerStep + strStep, systemError); }
};

}  // namespace fw
