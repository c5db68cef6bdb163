// The failure of the Windows call that has just failed: its last error read first, before the
// step's words are put together (joining them allocates, and an allocation may change the last
// error). The step is given in parts, e.g. LastCallFailure(L"measuring ", path).
#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "base/step_failure.h"

namespace fw {

template <typename... Parts>
StepFailure LastCallFailure(const Parts&... parts) {
  const DWORD error = ::GetLastError();
  std::wstring step;
  (step += ... += parts);
  return StepFailure(std::move(step), error);
}

}  // namespace fw
