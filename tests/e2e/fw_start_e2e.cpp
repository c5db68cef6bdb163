// FW.exe started as a process under Wine: which window each command line shows, the
// single-instance guard, and the language window of the guided update.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "controls.h"
#include "dialog_actions.h"
#include "process.h"
#include "product_files.h"
#include "system_section_text.h"
#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "screenshot.h"
#include "window_finder.h"
#include "window_info.h"

namespace {

// Emulated Wine starts a process in tens of seconds: wait generously, fail rather than hang.
constexpr DWORD kStartTimeoutMs = 240000;

using fw_e2e::FwExe;

using fw_e2e::ScreenshotPath;

// Nothing when FW.exe cannot be started; the failure is then already recorded.
std::optional<fw_e2e::Process> Start(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> commandLine = {FwExe()};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(commandLine));
  if (!process) ADD_FAILURE() << "cannot start " << std::string(FwExe().begin(), FwExe().end());
  return process;
}

HWND WaitForDialogOf(const fw_e2e::Process& process) {
  fw_e2e::WindowQuery query;
  query.processIds = {process.Id()};
  query.className = L"#32770";
  return fw_e2e::WaitForWindow(query, kStartTimeoutMs);
}

// The text the catalogue beside FW.exe holds for a key in the system language's section.
std::wstring SystemSectionText(const wchar_t* key) {
  const std::wstring exe = FwExe();
  return fw_e2e::SystemSectionText(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"Data\\info.ini", key);
}

// Starts every command line at once (they run side by side) and expects each to end by itself
// without ever showing a window.
void ExpectAllEndWithoutWindow(const std::vector<std::vector<std::wstring>>& commandLines) {
  std::vector<std::optional<fw_e2e::Process>> processes;
  for (const auto& arguments : commandLines) processes.push_back(Start(arguments));
  for (size_t i = 0; i < processes.size(); ++i) {
    if (!processes[i]) continue;  // its start failed, and said so
    fw_e2e::Process& process = *processes[i];
    const std::wstring shown = commandLines[i].empty() ? L"(none)" : commandLines[i][0];
    bool sawWindow = false;
    const DWORD deadline = GetTickCount() + kStartTimeoutMs;
    while (!process.WaitForExit(200) && GetTickCount() < deadline)
      sawWindow = sawWindow || !fw_e2e::TopLevelWindows(process.Id()).empty();
    EXPECT_FALSE(process.IsRunning()) << std::string(shown.begin(), shown.end());
    EXPECT_FALSE(sawWindow) << std::string(shown.begin(), shown.end());
  }
}

TEST(FwStart, UnrecognisedCommandLinesEndAtOnceWithoutAWindow) {
  ExpectAllEndWithoutWindow({{L"-run", L"x"}, {L"-Zip", L"a", L"b"}, {L"-zip", L"a"}, {L"-RUN"}});
}

TEST(FwStart, WithoutArgumentsAndWithoutPackageTheMainWindowShows) {
  // A private, empty %TEMP%: FW.exe carries no package, so it must not extract anything, there or
  // in the system's root.
  const std::wstring temp = fw_e2e::ExecutableDirectory() + L"\\no-extract-temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  const fw::test::ScopedTempFolder useTemp(temp);
  auto fw = Start({});
  ASSERT_TRUE(fw);
  HWND window = WaitForDialogOf(*fw);
  ASSERT_NE(window, nullptr);
  const auto info = fw_e2e::DescribeWindow(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->caption, L"Quorvel Firmware Tool");  // the template's caption, replaced at start
  EXPECT_NE(fw_e2e::FindControlByClass(*info, L"SysListView32"), nullptr);
  fw_e2e::SaveWindowScreenshot(window, ScreenshotPath(L"main-window"));
  ASSERT_TRUE(fw_e2e::ClickButton(window, IDOK));
  EXPECT_TRUE(fw->WaitForExit(kStartTimeoutMs));
  EXPECT_TRUE(fw::test::ExtractionFoldersIn(temp).empty());
  EXPECT_TRUE(fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot()).empty());
}

TEST(FwStart, QuorvelShowsTheLanguageWindowAndASecondInstanceEndsSilently) {
  auto first = Start({L"-quorvel"});
  ASSERT_TRUE(first);
  HWND window = WaitForDialogOf(*first);
  ASSERT_NE(window, nullptr);
  const auto info = fw_e2e::DescribeWindow(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->caption, SystemSectionText(L"IDS35"));
  const fw_e2e::ControlInfo* ok = fw_e2e::FindControl(*info, IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text, SystemSectionText(L"IDS6"));
  const fw_e2e::ControlInfo* list = fw_e2e::FindControlByClass(*info, L"ListBox");
  ASSERT_NE(list, nullptr);
  const auto languages = fw_e2e::ReadListBox(list->handle);
  ASSERT_TRUE(languages);
  ASSERT_EQ(languages->items.size(), 11u);
  EXPECT_EQ(languages->items[0].text, L"English");
  EXPECT_EQ(languages->items[0].data, 1033);
  EXPECT_EQ(languages->items[10].text, L"Danish");
  EXPECT_EQ(languages->selection, 0);
  fw_e2e::SaveWindowScreenshot(window, ScreenshotPath(L"language-window"));

  // While the first instance runs, any second start ends silently, whatever its command line.
  ExpectAllEndWithoutWindow({{L"-quorvel"}, {}, {L"-run"}});

  // Escape cancels the language choice: the run ends without any further window.
  ASSERT_TRUE(fw_e2e::PressEscape(window));
  EXPECT_TRUE(first->WaitForExit(kStartTimeoutMs));
}

}  // namespace
