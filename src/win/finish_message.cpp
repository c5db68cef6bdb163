#include "win/finish_message.h"

#include <string>

#include "win/window_failure.h"

namespace fw {
namespace {
// A full queue drains within moments while its thread runs; a little patience covers it.
constexpr int kPostAttempts = 40;
constexpr DWORD kPostRetryMilliseconds = 50;
}  // namespace

bool PostFinishMessage(HWND window, UINT message, WPARAM wParam) {
  DWORD error = 0;
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    if (::PostMessageW(window, message, wParam, 0)) return true;
    error = ::GetLastError();
    if (!::IsWindow(window)) break;  // nobody is left to tell
    ::Sleep(kPostRetryMilliseconds);
  }
  ReportWindowFailure(
      {L"a worker's finish message " + std::to_wstring(message) + L" could not be posted to its window", error});
  return false;
}

}  // namespace fw
