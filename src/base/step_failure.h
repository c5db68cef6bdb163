// What failed and why: the step in words and the system error captured at the call that failed
// (0 when the failure has no system error). Returned beside a result, as an archiver carries its
// HRESULT, so no caller reads GetLastError after other calls or cleanup have run. Ground floor:
// includes nothing of the tool (src/base is the floor every other folder may include).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace fw {

struct StepFailure {
  std::wstring strStep;  // empty: nothing failed
  std::uint32_t systemError = 0;

  StepFailure() = default;
  StepFailure(std::wstring step, std::uint32_t error) : strStep(std::move(step)), systemError(error) {}
  bool Failed() const { return !strStep.empty(); }
};

}  // namespace fw
