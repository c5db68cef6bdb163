// A shipped updater started as a user would, and the copy it relaunches: the copy (another
// process) shows the language window, and the updater, which shows none, waits for the copy to end
// and then ends by itself, its extraction folder removed.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "../windows/extraction_folders.h"
#include "dialog_actions.h"
#include "process.h"
#include "system_section_text.h"
#include "window_finder.h"

namespace fw_e2e {

// Emulated Wine starts a process in tens of seconds: wait generously, fail rather than hang.
constexpr DWORD kUpdaterTimeoutMs = 300000;

// Waits for `updater` to end; it must show no window. Its exit code, or nothing while it runs.
inline std::optional<DWORD> WaitForUpdaterEnd(const Process& updater) {
  bool showedWindow = false;
  const DWORD deadline = ::GetTickCount() + kUpdaterTimeoutMs;
  while (!updater.WaitForExit(100) && ::GetTickCount() < deadline)
    showedWindow = showedWindow || !TopLevelWindows(updater.Id()).empty();
  EXPECT_FALSE(showedWindow) << "the updater itself showed a window";
  return updater.ExitCode();
}

// The extraction folder of the run going on: the one in the system's root (every run removes its
// own when its copy has ended); empty when there is none or more than one.
inline std::wstring RunsExtractionFolder() {
  return fw::test::OnlyExtractionFolderIn(fw::test::SystemExtractionRoot());
}

// The language window of the relaunched copy, captioned by the catalogue `infoIni`; null when
// none came in time.
inline HWND WaitForCopysLanguageWindow(const std::wstring& infoIni) {
  WindowQuery query;
  query.className = L"#32770";
  query.captionEquals = SystemSectionText(infoIni, L"IDS35");
  if (query.captionEquals.empty()) return nullptr;
  return WaitForWindow(query, kUpdaterTimeoutMs);
}

// Cancels the copy's language window and waits for the copy to end. Escape goes to whichever of
// the copy's windows is up, until it ends: a window's handle may be gone by the time it is
// pressed when the dialog was shown anew.
inline void CancelCopy(HWND languageWindow) {
  const DWORD id = WindowProcessId(languageWindow);
  HANDLE copy = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(copy, nullptr) << "the copy has ended already";
  const DWORD deadline = ::GetTickCount() + kUpdaterTimeoutMs;
  while (::WaitForSingleObject(copy, 200) == WAIT_TIMEOUT && ::GetTickCount() < deadline)
    for (HWND window : TopLevelWindows(id)) PressEscape(window);
  EXPECT_EQ(::WaitForSingleObject(copy, 0), WAIT_OBJECT_0) << "the copy did not end";
  ::CloseHandle(copy);
}

}  // namespace fw_e2e
