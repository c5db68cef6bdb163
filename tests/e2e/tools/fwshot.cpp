// fwshot: saves a PNG screenshot of the first visible top-level window that matches.
//
//   fwshot.exe --out FILE.png [--title TEXT] [--pid N] [--timeout SECONDS]
//
// --title matches a substring of the caption. Exit codes: 0 saved, 1 bad arguments or
// the file could not be written, 3 no matching window before the timeout (default 60 s).
#include "console_output.h"
#include "screenshot.h"
#include "walk_script.h"
#include "window_finder.h"
#include "window_settle.h"
#include "window_text.h"

#include <windows.h>

#include <string>

namespace {

constexpr int kExitSaved = 0;
constexpr int kExitFailed = 1;
constexpr int kExitTimeout = 3;
constexpr DWORD kSettleMs = 500;
constexpr DWORD kPaintTimeoutMs = 10000;

int Usage() {
  fw_walk::PrintError(L"usage: fwshot --out FILE.png [--title TEXT] [--pid N] [--timeout SECONDS]");
  return kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  std::wstring out;
  fw_e2e::WindowQuery query;
  int timeoutSeconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::wstring value = argv[++i];
    if (arg == L"--out") {
      out = value;
    } else if (arg == L"--title") {
      query.captionContains = value;
    } else if (arg == L"--pid") {
      auto pid = fw_walk::ParseCount(value);
      if (!pid) return Usage();
      query.processIds = {static_cast<DWORD>(*pid)};
    } else if (arg == L"--timeout") {
      auto seconds = fw_walk::ParseCount(value);
      if (!seconds) return Usage();
      timeoutSeconds = *seconds;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  HWND window = fw_e2e::WaitForWindow(query, static_cast<DWORD>(timeoutSeconds) * 1000);
  if (!window) {
    fw_walk::PrintError(L"fwshot: no matching window within " + std::to_wstring(timeoutSeconds) + L" s");
    return kExitTimeout;
  }
  fw_e2e::WaitUntilPainted(window, kSettleMs, kPaintTimeoutMs);
  if (!fw_e2e::SaveWindowScreenshot(window, out)) {
    fw_walk::PrintError(L"fwshot: cannot save " + out);
    return kExitFailed;
  }
  fw_walk::PrintLine(fw_walk::Quoted(fw_e2e::ReadCaption(window)) + L" -> " + out);
  return kExitSaved;
}
