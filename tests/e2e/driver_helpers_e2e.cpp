// A scanner driver that loads a helper of its own folder by bare name, seen by FW_sim.exe (the
// product's start-up, the simulated device port): the main window lists the scanner with the
// version its driver reports, and a canary library of the helper's name, planted beside the
// program and in the folder it starts in, is never loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "live_drive_scenario_file.h"
#include "process.h"
#include "product_files.h"
#include "remote_controls.h"
#include "wait.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 240000;
constexpr int kListId = 1001;
constexpr wchar_t kHelper[] = L"qvhelper.dll";
constexpr wchar_t kMarker[] = L"qvhelper_canary_loaded.txt";

using fw_e2e::ProductFolder;
using fw_e2e::SimulatorExe;

std::wstring DriversFolder() { return ProductFolder() + L"tests\\sim\\drivers\\"; }

// True for folders as well as files; any failure to read the attributes counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Prepares an empty driver folder, the canary copies and the scenario path; the test itself adds
// the driver and its real helper.
class DriverHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t windir[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%windir%\\twain_32", windir, MAX_PATH);
    CreateDirectoryW(windir, nullptr);
    m_driverFolder = std::wstring(windir) + L"\\e2e-helper-driver";
    // A driver_calls.log left by an earlier run could satisfy the log check at the end of the
    // test.
    fw::test::RemoveTree(m_driverFolder);
    CreateDirectoryW(m_driverFolder.c_str(), nullptr);
    // The program's folder (FW_sim.exe beside FW.exe) and the folder the program starts in.
    std::wstring programFolder = SimulatorExe();
    // Cuts the backslash off too, so "C:\a\FW_sim.exe" becomes "C:\a"; the paths built below add
    // their own separator.
    programFolder.erase(programFolder.find_last_of(L'\\'));
    m_canaryFolders = {programFolder, fw_e2e::ExecutableDirectory()};
    for (const std::wstring& folder : m_canaryFolders) {
      // An old marker would be counted as a canary loaded in this run.
      DeleteFileW((folder + L"\\" + kMarker).c_str());
      ASSERT_TRUE(
          CopyFileW((DriversFolder() + L"canary\\" + kHelper).c_str(), (folder + L"\\" + kHelper).c_str(), FALSE));
    }
    m_drives = fw_e2e::ExecutableDirectory() + L"\\helper-drives.ini";
    // Has to be set before the program starts, because a process gets its environment when it is
    // created.
    SetEnvironmentVariableW(L"FW_SIM_DRIVES", m_drives.c_str());
  }
  // Runs even when an assertion in SetUp or the test fails, so the canaries do not stay behind for
  // other tests.
  void TearDown() override {
    fw::test::RemoveTree(m_driverFolder);
    for (const std::wstring& folder : m_canaryFolders) {
      DeleteFileW((folder + L"\\" + kHelper).c_str());
      DeleteFileW((folder + L"\\" + kMarker).c_str());
    }
    SetEnvironmentVariableW(L"FW_SIM_DRIVES", nullptr);
    DeleteFileW(m_drives.c_str());
  }
  // A marker file counts as proof of loading. The folders are returned rather than a count, so
  // that a failed comparison names the place.
  std::vector<std::wstring> CanariesLoaded() const {
    std::vector<std::wstring> loaded;
    for (const std::wstring& folder : m_canaryFolders)
      if (Exists(folder + L"\\" + kMarker)) loaded.push_back(folder);
    return loaded;
  }

  std::wstring m_driverFolder;
  std::vector<std::wstring> m_canaryFolders;
  std::wstring m_drives;
};

TEST_F(DriverHelpers, MainWindowListsTheScannerWhoseDriverLoadsAHelperAndNoCanaryLoads) {
  ASSERT_TRUE(
      CopyFileW((DriversFolder() + L"helper_user.dll").c_str(), (m_driverFolder + L"\\lx310.dll").c_str(), FALSE));
  // The real helper has the same file name as the canaries, so the folder it is loaded from tells
  // them apart.
  ASSERT_TRUE(CopyFileW((DriversFolder() + kHelper).c_str(), (m_driverFolder + L"\\" + kHelper).c_str(), FALSE));
  fw::test::WriteText(m_driverFolder + L"\\driver_scenario.ini", "[driver]\r\nversion=0.52\r\n");
  ASSERT_TRUE(fw_e2e::ReplaceDriveScenarioFile(m_drives,
                                               "[drive.F]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=LX-310\r\n"));

  auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({SimulatorExe()}));
  ASSERT_TRUE(process.has_value());
  fw_e2e::WindowQuery query;
  // Restricts the search to the started process, so a window of another run with the same caption
  // cannot match.
  query.processIds = {process->Id()};
  query.className = L"#32770";
  query.captionEquals = L"Quorvel Firmware Tool";
  HWND window = fw_e2e::WaitForWindow(query, kStartTimeoutMs);
  ASSERT_NE(window, nullptr);
  std::vector<fw_e2e::RemoteListViewRow> rows;
  // The row may appear before its version is known, so the poll waits for a filled cell 3 too. Its
  // outcome is not checked here: after a timeout the assertions below fail on the rows last read.
  fw_e2e::PollUntil(
      [&] {
        auto read = fw_e2e::ReadListViewRows(GetDlgItem(window, kListId), 7);
        // A failed read keeps the previous rows.
        if (read) rows = *read;
        for (const auto& row : rows)
          if (row.cells.size() > 3 && row.cells[0] == L"Quorvel LX-310" && !row.cells[3].empty()) return true;
        return false;
      },
      60000);
  // Points into `rows`, which must not be changed while this pointer is in use.
  const fw_e2e::RemoteListViewRow* scanner = nullptr;
  for (const auto& row : rows)
    if (!row.cells.empty() && row.cells[0] == L"Quorvel LX-310") scanner = &row;
  ASSERT_NE(scanner, nullptr);
  ASSERT_GE(scanner->cells.size(), 4u);
  EXPECT_EQ(scanner->cells[2], L"F:");
  EXPECT_EQ(scanner->cells[3], L"0.52");  // the driver initialised: its helper was found
  // The version alone does not tell which helper was loaded; the log must name the copy in the
  // driver's own folder.
  const std::string calls = fw::test::ReadText(m_driverFolder + L"\\driver_calls.log");
  EXPECT_NE(calls.find("\\e2e-helper-driver\\qvhelper.dll"), std::string::npos) << calls;

  ASSERT_TRUE(fw_e2e::ClickButton(window, IDOK));
  // Waiting for the exit first means that a canary loaded during shutdown is caught as well.
  ASSERT_TRUE(process->WaitForExit(60000));
  EXPECT_EQ(CanariesLoaded(), std::vector<std::wstring>{});
}

}  // namespace
