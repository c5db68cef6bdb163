// Users whose profile folders are not ASCII: with %TEMP% and %LOCALAPPDATA% under such a user
// name, the builder (FW_sim.exe -zip) writes an updater into a folder named like it, the updater
// unpacks itself and relaunches its copy, the copy's guided update reaches the simulated scanner
// by either path, and the journal gets its line. CTest runs this under the ANSI code pages 1252
// and 932 too (FW_E2E_EXPECT_ACP names the one expected): nothing may depend on them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/scoped_variable.h"
#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "journal/update_journal.h"
#include "process.h"
#include "updater_start.h"
#include "window_finder.h"
#include "window_info.h"
#include "window_settle.h"

namespace {

using fw::test::CopyTree;
using fw::test::Exists;
using fw::test::ReadFileBytes;
using fw::test::RemoveTree;
using fw::test::ScopedVariable;
using fw::test::WriteText;

constexpr int kIdProgress = 1006, kIdConfirmed = 1007;
constexpr wchar_t kImageName[] = L"QuorvelKX310_FW_V0.40.bin";

std::wstring SourceDir() { return fw_e2e::PathFromEnvironment(L"FW_SOURCE_DIR"); }

void MakeFolders(const std::wstring& path) {
  for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  ::CreateDirectoryW(path.c_str(), nullptr);
}

// The user's local application data folder for a scope: the shell takes it from the user's
// shell folders in the registry (the session's own prefix), the environment from LOCALAPPDATA.
class ScopedLocalAppData {
 public:
  explicit ScopedLocalAppData(const std::wstring& folder) : m_variable(L"LOCALAPPDATA", folder.c_str()) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key,
                      nullptr);
    wchar_t saved[1024] = {};
    DWORD size = sizeof(saved) - sizeof(wchar_t);
    m_bWasSet =
        ::RegQueryValueExW(m_key, kValue, nullptr, &m_type, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
    m_saved = saved;
    ::RegSetValueExW(m_key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     DWORD((folder.size() + 1) * sizeof(wchar_t)));
  }
  ~ScopedLocalAppData() {
    if (m_bWasSet)
      ::RegSetValueExW(m_key, kValue, 0, m_type, reinterpret_cast<const BYTE*>(m_saved.c_str()),
                       DWORD((m_saved.size() + 1) * sizeof(wchar_t)));
    else
      ::RegDeleteValueW(m_key, kValue);
    ::RegCloseKey(m_key);
  }

 private:
  static constexpr wchar_t kShellFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr wchar_t kValue[] = L"Local AppData";
  ScopedVariable m_variable;
  HKEY m_key = nullptr;
  DWORD m_type = REG_EXPAND_SZ;
  bool m_bWasSet = false;
  std::wstring m_saved;
};

// Runs `commandLine` to its end; its exit code (999: it did not end in time).
DWORD RunToEnd(const std::wstring& commandLine) {
  auto process = fw_e2e::Process::Start(commandLine);
  if (!process) return 998;
  process->WaitForExit(fw_e2e::kUpdaterTimeoutMs);
  return process->ExitCode().value_or(999);
}

// Answers every window of the process `id` as a user who agrees to everything would (ticking
// "Confirmed" where it is asked for) until the process ends.
void AnswerUntilEnd(DWORD id) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(process, nullptr);
  std::vector<HWND> answered;
  const DWORD deadline = ::GetTickCount() + fw_e2e::kUpdaterTimeoutMs;
  while (::WaitForSingleObject(process, 20) == WAIT_TIMEOUT && ::GetTickCount() < deadline) {
    for (HWND window : fw_e2e::TopLevelWindows(id)) {
      if (std::find(answered.begin(), answered.end(), window) != answered.end()) continue;
      fw_e2e::WaitUntilPainted(window, 200, 5000);
      const auto info = fw_e2e::DescribeWindow(window);
      if (!info) continue;
      answered.push_back(window);
      if (fw_e2e::FindControl(*info, kIdProgress)) continue;  // the wait window goes by itself
      const fw_e2e::ControlInfo* confirm = fw_e2e::FindControl(*info, kIdConfirmed);
      if (confirm && confirm->visible) fw_e2e::SetCheckByClick(window, kIdConfirmed, true, 5000);
      fw_e2e::ClickButton(window, IDOK);
    }
  }
  EXPECT_EQ(::WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "the guided update did not end";
  ::CloseHandle(process);
}

TEST(ProfileNames, UpdaterBuiltUnpackedAndUpdatingUnderNonAsciiProfiles) {
  wchar_t expected[16] = {};
  if (::GetEnvironmentVariableW(L"FW_E2E_EXPECT_ACP", expected, 16)) {
    ASSERT_EQ(::GetACP(), std::wcstoul(expected, nullptr, 10)) << "Wine runs under another code page";
  }
  wchar_t windows[MAX_PATH] = {};
  ::GetWindowsDirectoryW(windows, MAX_PATH);

  struct Case {
    const wchar_t* user;
    bool driverPath;  // else the scanner in storage mode
  };
  const Case cases[] = {
      {L"J\u00fcrgen \u00d8deg\u00e5rd", false},
      {L"J\u00fcrgen \u00d8deg\u00e5rd", true},
      {L"\u5c71\u7530\u592a\u90ce", false},
      {L"\u5c71\u7530\u592a\u90ce", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string what = std::to_string(index) + (c.driverPath ? " driver path" : " storage path");
    const std::wstring tag = std::to_wstring(index++) + L"-" + std::to_wstring(::GetACP());
    const std::wstring profile = fw_e2e::ExecutableDirectory() + L"\\profiles " + tag + L"\\" + c.user;
    RemoveTree(fw_e2e::ExecutableDirectory() + L"\\profiles " + tag);
    const std::wstring local = profile + L"\\AppData\\Local", temp = local + L"\\Temp";
    const std::wstring downloads = profile + L"\\Downloads\\" + c.user + L" update";
    MakeFolders(temp);
    MakeFolders(downloads);
    const fw::test::ScopedTempFolder useTemp(temp);
    const ScopedLocalAppData useLocal(local);
    const fw::test::JournalWatch journal;
    // An elevated run (Wine runs every program so) keeps its journal in the system's program data,
    // wherever the user's shell folders point.
    ASSERT_EQ(fw::UpdateJournalPath(), fw::UpdateJournalPath(true)) << what;
    ASSERT_EQ(fw::UpdateJournalPath().rfind(local, 0), std::wstring::npos) << what;

    // The simulator's own files lie in an ASCII folder: they are the test's, not the tool's.
    const std::wstring sim = fw_e2e::ExecutableDirectory() + L"\\profiles-sim-" + tag;
    RemoveTree(sim);
    ::CreateDirectoryW(sim.c_str(), nullptr);
    const std::wstring data = downloads + L"\\Data";
    CopyTree(SourceDir() + L"\\data\\Data", data);
    const std::wstring twain = std::wstring(windows) + L"\\twain_32\\profiles-" + tag;
    const std::wstring card = std::wstring(L"C:\\") + kImageName;
    std::string drives;
    if (c.driverPath) {
      // Every scanner of this package comes through its driver.
      WriteText(data + L"\\additional.ini",
                "[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-410D\r\nitem1 = Quorvel Inc., Quorvel LX-310\r\n\r\n"
                "[attribute]\r\nUpdateMode = 1\r\n");
      MakeFolders(twain);
      ASSERT_TRUE(::CopyFileW((fw_e2e::PathFromEnvironment(L"FW_TEST_DRIVERS") + L"\\kx310_storage.dll").c_str(),
                              (twain + L"\\kx310_storage.dll").c_str(), FALSE))
          << what;
      WriteText(twain + L"\\driver_scenario.ini", "[driver]\r\nversion=0.30\r\n");
      drives = "[drive.C]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"KX-310\"\r\n";
      ::DeleteFileW(card.c_str());
    } else {
      drives = "[drive.Q]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"KX-310  \"\r\n";
      WriteText(sim + L"\\storage.ini", "[scanner]\r\ndrive=Q\r\nstatus_polls=1\r\nreceived_image=" +
                                            fw::test::Narrow(sim) + "\\received.bin\r\n");
    }
    WriteText(sim + L"\\drives.ini", drives);
    const ScopedVariable simDrives(L"FW_SIM_DRIVES", (sim + L"\\drives.ini").c_str());
    const ScopedVariable simStorage(L"FW_SIM_STORAGE", c.driverPath ? nullptr : (sim + L"\\storage.ini").c_str());

    // The builder, then the updater it wrote, started from the folder named like the user.
    const std::wstring updater = downloads + L"\\Updater.exe";
    ASSERT_EQ(RunToEnd(fw_e2e::JoinCommandLine({fw_e2e::PathFromEnvironment(L"FW_SIM_EXE"), L"-zip", data, updater})),
              0u)
        << what;
    fw_e2e::StartOptions options;
    options.workingDirectory = downloads;
    auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater), options);
    ASSERT_TRUE(extractor) << what;
    HWND language = fw_e2e::WaitForCopysLanguageWindow(data + L"\\info.ini");
    fw_e2e::StrayProcessGuard copy{language ? fw_e2e::WindowProcessId(language) : 0};
    ASSERT_NE(language, nullptr) << what << ": the copy showed no language window";
    AnswerUntilEnd(copy.id);
    // The updater waited for its copy.
    EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0)) << what;

    EXPECT_TRUE(journal.HasLineWith(
        {c.driverPath ? "\tupdate\tmode=guided\tpath=driver\t" : "\tupdate\tmode=guided\tpath=storage\t",
         "\tresult=1 done\r"}))
        << what << ": " << journal.Added();
    const std::vector<char> image = ReadFileBytes(data + L"\\FW\\Quorvel KX-310\\" + kImageName);
    if (c.driverPath) {
      EXPECT_EQ(ReadFileBytes(card), image) << what;
      ::DeleteFileW(card.c_str());
      ::DeleteFileW(L"C:\\exe.ico");
      RemoveTree(twain);
    } else {
      std::vector<char> received = ReadFileBytes(sim + L"\\received.bin");
      received.resize(std::min(received.size(), image.size()));
      EXPECT_TRUE(received == image) << what << ": the scanner did not receive the image";
    }
  }
}

}  // namespace
