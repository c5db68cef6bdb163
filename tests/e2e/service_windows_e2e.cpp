// The two service windows of FW_sim.exe (the product built with the simulated device port)
// driven through their real windows: the main window's table of simulated scanners, a drive
// that leaves and comes back while the window is open (WM_DEVICECHANGE as the system sends
// it), the update through "Update FW" to the simulated scanner and the process ending with
// exit code 0; the device list window's entries and its update. Screenshots of both windows
// land in e2e-screenshots.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/test_files.h"
#include "controls.h"
#include "dialog_actions.h"
#include "live_drive_scenario_file.h"
#include "message_box.h"
#include "process.h"
#include "product_files.h"
#include "remote_controls.h"
#include "screenshot.h"
#include "wait.h"
#include "window_finder.h"
#include "window_info.h"
#include "window_settle.h"
#include "window_text.h"
#include "win/handles.h"

namespace {

constexpr DWORD kStartTimeoutMs = 240000;
// Both windows use this id for their list, but the control differs: the main window has a list
// view, read with ReadListViewRows, and the device list window a list box, read with ReadListBox
// or LB_ messages.
constexpr int kListId = 1001;
constexpr int kUpdateFwId = 1002;
constexpr int kRefreshId = 1003;
// The question of the device list window only; the main window starts its update without asking.
constexpr wchar_t kAskBeforeUpdate[] =
    L"Update the firmware of the selected scanner?\nDo not disconnect the scanner until the update has ended.";
constexpr wchar_t kModel[] = L"Quorvel KX-310";
// The main window's success text. The device list window reports success with a different, English
// text.
constexpr wchar_t kUpdateSucceeded[] =
    L"注意! 更新中請勿操作掃瞄器, 否則會造成無法挽回的錯誤。\n\n1. 請切換 WIFI 按鍵，準備更新 FW。\n2. 更新完記得把 "
    L"WIFI 鍵切回關閉狀態。";

using fw_e2e::ProductFolder;
using fw_e2e::SimulatorExe;

using fw_e2e::ScreenshotPath;

using fw::test::ReadText;
using fw::test::WriteText;

// The simulated world of one test: driver folders under %windir%\twain_32, the drive scenario
// FW_sim.exe follows while it runs, and the storage card's files on C:.
class ServiceWindows : public ::testing::Test {
 protected:
  // Prepares the surroundings before a test starts FW_sim.exe, which inherits FW_SIM_DRIVES from
  // this process. The simulated world starts without drives, and each test then adds the ones it
  // needs.
  void SetUp() override {
    wchar_t windir[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%windir%\\twain_32", windir, MAX_PATH);
    m_twain = windir;
    CreateDirectoryW(m_twain.c_str(), nullptr);
    m_drives = fw_e2e::ExecutableDirectory() + L"\\service-drives.ini";
    SetEnvironmentVariableW(L"FW_SIM_DRIVES", m_drives.c_str());
    SetDrives("");
    // Model files left on C: by an earlier run would let CardHoldsModelFiles pass without an
    // update having copied anything.
    RemoveCardFiles();
  }
  // Undoes what SetUp and AddDriver made, also after a failed assertion, since GoogleTest still
  // calls it then.
  void TearDown() override {
    for (const std::wstring& folder : m_folders) fw::test::RemoveTree(folder);
    // A null value deletes the variable, so later tests in this process do not hand a stale drive
    // scenario to what they start.
    SetEnvironmentVariableW(L"FW_SIM_DRIVES", nullptr);
    DeleteFileW(m_drives.c_str());
    RemoveCardFiles();
  }

  // A test driver in a folder of its own, answering `scenario`.
  std::wstring AddDriver(const wchar_t* name, const wchar_t* variant, const std::string& scenario) {
    // The "e2e-" prefix keeps the test's folders apart from real drivers under twain_32, which
    // matters because the folder is removed before use and again in TearDown.
    const std::wstring folder = m_twain + L"\\e2e-" + name;
    fw::test::RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    // Recorded before the copy, so TearDown removes the folder even when the driver file is not
    // found.
    m_folders.push_back(folder);
    // ProductFolder() is joined without a separator here and below, so it has to end with a
    // backslash.
    const std::wstring driver = ProductFolder() + L"tests\\sim\\drivers\\" + variant + L".dll";
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(CopyFileW(driver.c_str(), (folder + L"\\" + variant + L".dll").c_str(), FALSE)) << "no test driver";
    WriteText(folder + L"\\driver_scenario.ini", "[driver]\r\n" + scenario);
    return folder;
  }
  // Rewrites the whole scenario, so settings that are to stay must be given again. Tests call it
  // while the tool runs, to change what the driver answers from then on.
  void SetScenario(const std::wstring& folder, const std::string& scenario) {
    WriteText(folder + L"\\driver_scenario.ini", "[driver]\r\n" + scenario);
  }
  // Drive sections ("[drive.E]" ...), replaced in one step while FW_sim.exe may be reading.
  void SetDrives(const std::string& sections) { ASSERT_TRUE(fw_e2e::ReplaceDriveScenarioFile(m_drives, sections)); }

  // The sample package's model files that an update copies onto the card (C:).
  std::vector<std::wstring> ModelFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    // A missing model folder gives an empty list, which CardHoldsModelFiles treats as a failure
    // and RemoveCardFiles as little to do.
    fw::FindHandle find(FindFirstFileW((ProductFolder() + L"Data\\FW\\" + kModel + L"\\*").c_str(), &entry));
    if (!find) return names;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (FindNextFileW(find.Get(), &entry));
    return names;
  }
  // Deletes by the package's own file names, so other files in the root of C: stay. Files that are
  // not there are simply passed over.
  void RemoveCardFiles() {
    for (const std::wstring& name : ModelFiles()) DeleteFileW((L"C:\\" + name).c_str());
    DeleteFileW(L"C:\\~touch");
  }
  // Every model file but the version text, byte for byte.
  bool CardHoldsModelFiles() const {
    const std::vector<std::wstring> names = ModelFiles();
    // With no names the loop below would check nothing and report success. At least two are needed
    // because one of them may be ver.txt, which is not compared.
    if (names.size() < 2) return false;
    for (const std::wstring& name : names)
      if (_wcsicmp(name.c_str(), L"ver.txt") == 0) {
        // The version text must be absent from the card: finding it there fails the check just as
        // a missing or different model file does.
        if (GetFileAttributesW((L"C:\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
      } else if (ReadText(L"C:\\" + name) != ReadText(ProductFolder() + L"Data\\FW\\" + kModel + L"\\" + name))
        return false;
    return true;
  }

  // The arguments choose the window: none opens the main window, "-run" the device list window.
  fw_e2e::Process Start(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> commandLine = {SimulatorExe()};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(commandLine));
    if (!process) ADD_FAILURE() << "cannot start FW_sim.exe";
    return std::move(*process);
  }
  static HWND WaitForDialog(const fw_e2e::Process& process, const std::wstring& caption) {
    fw_e2e::WindowQuery query;
    query.processIds = {process.Id()};
    // #32770 is the system's class for dialogs, message boxes included, so the process id and the
    // caption are needed to single out the tool's window.
    query.className = L"#32770";
    query.captionEquals = caption;
    return fw_e2e::WaitForWindow(query, kStartTimeoutMs);
  }
  // Returns the first message box the process shows, or nothing after the timeout. It cannot tell
  // a new box from an old one, so a caller that expects a second box must first wait until the
  // answered one is gone.
  static std::optional<fw_e2e::MessageBoxInfo> WaitForBox(const fw_e2e::Process& process, DWORD timeoutMs = 60000) {
    std::optional<fw_e2e::MessageBoxInfo> found;
    fw_e2e::PollUntil(
        [&] {
          const auto boxes = fw_e2e::ListMessageBoxes({process.Id()});
          if (!boxes.empty()) found = boxes.front();
          return found.has_value();
        },
        timeoutMs);
    return found;
  }
  // Polls the list view until `wanted` accepts its rows. After 60 seconds it returns the last rows
  // it could read, accepted or not, so callers check the result again and a failure shows what the
  // table held.
  static std::vector<fw_e2e::RemoteListViewRow> WaitForRows(
      HWND window, const std::function<bool(const std::vector<fw_e2e::RemoteListViewRow>&)>& wanted) {
    std::vector<fw_e2e::RemoteListViewRow> rows;
    fw_e2e::PollUntil(
        [&] {
          // Seven columns are read. The tests rely on cell 0 for the model, 2 for the drive, 3 for
          // the installed version and 6 for the update state.
          auto read = fw_e2e::ReadListViewRows(GetDlgItem(window, kListId), 7);
          if (read) rows = *read;
          return read && wanted(rows);
        },
        60000);
    return rows;
  }
  // WM_DEVICECHANGE for a volume, as the system sends it (a message with data: sent, not posted).
  static bool SendVolumeChange(HWND window, WPARAM event, wchar_t letter) {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // One bit per drive letter, with A as bit 0: 'E' gives 1 << 4, or 0x10.
    volume.dbcv_unitmask = 1u << (letter - L'A');
    DWORD_PTR result = 0;
    // The timeout keeps a hung window from blocking the test. A return of 0 means the message was
    // not processed in time, which callers treat as a failure.
    return SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG,
                               10000, &result) != 0;
  }

  // The twain_32 folder, without a trailing backslash; each driver gets a folder of its own below
  // it.
  std::wstring m_twain;
  // The drive scenario file named in FW_SIM_DRIVES, rewritten by SetDrives during a test.
  std::wstring m_drives;
  // The driver folders made by AddDriver, for TearDown to remove.
  std::vector<std::wstring> m_folders;
};

// Finds a row by its model, since the tests do not rely on the table's order. The pointer leads
// into `rows` and is valid only until that vector is assigned again; null when no row has the
// model.
const fw_e2e::RemoteListViewRow* RowOf(const std::vector<fw_e2e::RemoteListViewRow>& rows, const std::wstring& model) {
  for (const auto& row : rows)
    if (!row.cells.empty() && row.cells[0] == model) return &row;
  return nullptr;
}

TEST_F(ServiceWindows, MainWindowListsTheScannersAndFollowsADriveThatLeavesAndComesBack) {
  // The battery's second number is the level and ends up as the row's image: "0,2,1" gives image 2
  // here, and "0,3,1" gives image 3 later.
  const std::wstring kx310 = AddDriver(L"kx310", L"kx310_storage", "version=0.40\r\nbattery=0,2,1\r\n");
  AddDriver(L"kx410d", L"kx410d_storage", "version=0.41\r\n");
  SetDrives(
      "[drive.E]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n"
      "[drive.F]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-410D\r\n");
  fw_e2e::Process fw = Start({});
  HWND window = WaitForDialog(fw, L"Quorvel Firmware Tool");
  ASSERT_NE(window, nullptr);
  auto rows = WaitForRows(window, [](const auto& r) { return r.size() == 2; });
  ASSERT_EQ(rows.size(), 2u);
  const auto* a = RowOf(rows, kModel);
  const auto* b = RowOf(rows, L"Quorvel KX-410D");
  ASSERT_TRUE(a && b);
  // The installed 0.40 equals the package's 0.40 and the row still counts as updatable. The
  // KX-410D has an empty package version and shows N/A.
  EXPECT_EQ(a->cells, (std::vector<std::wstring>{kModel, L"Quorvel Inc.", L"E:", L"0.40", L"0.40", L"", L"可更新"}));
  EXPECT_EQ(a->image, 2);
  EXPECT_EQ(b->cells,
            (std::vector<std::wstring>{L"Quorvel KX-410D", L"Quorvel Inc.", L"F:", L"0.41", L"", L"", L"N/A"}));
  EXPECT_EQ(b->image, 0);  // no battery report: the memory card
  // The first row is selected from the start, whichever scanner it holds.
  EXPECT_EQ(rows[0].state & LVIS_SELECTED, UINT(LVIS_SELECTED));
  // The button follows the selected row, and only the KX-310 can be updated. Comparing with row
  // 0's model makes the check hold in either order of the rows.
  EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, kUpdateFwId)) != FALSE, rows[0].cells[0] == kModel);
  // The shipped catalogue has no button texts: the template's captions stay.
  EXPECT_EQ(fw_e2e::ReadWindowText(GetDlgItem(window, IDOK)), L"QUIT");
  EXPECT_EQ(fw_e2e::ReadWindowText(GetDlgItem(window, kUpdateFwId)), L"Update FW");
  fw_e2e::WaitUntilPainted(window, 300, 5000);
  fw_e2e::SaveWindowScreenshot(window, ScreenshotPath(L"service-main-window"));

  // The KX-310's drive leaves: its row loses drive and version in place.
  SetDrives("[drive.F]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-410D\r\n");
  // Sent only after the drive file has changed, so that the tool finds drive E gone when it looks
  // in response to the message.
  ASSERT_TRUE(SendVolumeChange(window, DBT_DEVICEREMOVECOMPLETE, L'E'));
  // Waits for the drive cell to become empty while both rows are still there; a table that dropped
  // the row would never satisfy this.
  rows = WaitForRows(
      window, [](const auto& r) { return r.size() == 2 && RowOf(r, kModel) && RowOf(r, kModel)->cells[2].empty(); });
  ASSERT_NE(RowOf(rows, kModel), nullptr);
  EXPECT_EQ(RowOf(rows, kModel)->cells[3], L"");
  EXPECT_EQ(RowOf(rows, kModel)->cells[6], L"N/A");
  EXPECT_EQ(RowOf(rows, kModel)->image, 0);

  // It comes back, and its driver now answers with a newer version.
  SetScenario(kx310, "version=0.41\r\nbattery=0,3,1\r\n");
  SetDrives(
      "[drive.E]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n"
      "[drive.F]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-410D\r\n");
  ASSERT_TRUE(SendVolumeChange(window, DBT_DEVICEARRIVAL, L'E'));
  // Waits for the version rather than the drive letter, because 0.41 can only come from asking the
  // driver again.
  rows = WaitForRows(
      window, [](const auto& r) { return r.size() == 2 && RowOf(r, kModel) && RowOf(r, kModel)->cells[3] == L"0.41"; });
  ASSERT_EQ(rows.size(), 2u);  // updated in place, none added
  EXPECT_EQ(RowOf(rows, kModel)->cells[2], L"E:");
  // The installed 0.41 is now above the package's 0.40, so the row that was updatable at 0.40 no
  // longer is.
  EXPECT_EQ(RowOf(rows, kModel)->cells[6], L"N/A");
  EXPECT_EQ(RowOf(rows, kModel)->image, 3);

  ASSERT_TRUE(fw_e2e::ClickButton(window, IDOK));
  ASSERT_TRUE(fw.WaitForExit(60000));
  EXPECT_EQ(fw.ExitCode(), 0u);
}

TEST_F(ServiceWindows, MainWindowUpdateReachesTheScannerShowsItsBoxAndTheToolEndsWithZero) {
  const std::wstring driver = AddDriver(L"kx310", L"kx310_storage", "version=0.40\r\n");
  // The scanner's drive is its storage card, the prefix's C: drive.
  SetDrives("[drive.C]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n");
  // Started before the tool, so the lines of this run count as added.
  const fw::test::JournalWatch journal;
  fw_e2e::Process fw = Start({});
  HWND window = WaitForDialog(fw, L"Quorvel Firmware Tool");
  ASSERT_NE(window, nullptr);
  WaitForRows(window, [](const auto& r) { return r.size() == 1; });
  // The click has an effect only on an enabled button, so this wait, not the row count above,
  // decides when the update may start.
  ASSERT_TRUE(fw_e2e::PollUntil([&] { return IsWindowEnabled(GetDlgItem(window, kUpdateFwId)) != FALSE; }, 30000));
  ASSERT_TRUE(fw_e2e::ClickButton(window, kUpdateFwId));
  const auto box = WaitForBox(fw);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, kUpdateSucceeded);
  EXPECT_TRUE(box->hasIcon);
  fw_e2e::SaveWindowScreenshot(box->handle, ScreenshotPath(L"service-main-window-update-box"));
  // The test driver logs its calls beside its DLL. This entry shows that the update reached the
  // driver, which the success box alone would not prove.
  EXPECT_NE(ReadText(driver + L"\\driver_calls.log").find("GeneralOperation 2 16426"), std::string::npos);
  // The copied files can be read back because the simulated drive bears the letter of a real one,
  // C:.
  EXPECT_TRUE(CardHoldsModelFiles());
  ASSERT_TRUE(fw_e2e::ClickButton(box->handle, IDOK));
  // The tool ends by itself once the box is answered; nobody presses QUIT.
  ASSERT_TRUE(fw.WaitForExit(60000));
  EXPECT_EQ(fw.ExitCode(), 0u);
  // Both texts must stand in one journal line. The "\r" after "done" ties the result to the end of
  // that line.
  EXPECT_TRUE(
      journal.HasLineWith({"\tupdate\tmode=main window\tpath=driver\tmodel=Quorvel KX-310\tdrive=C:\t"
                           "installed=0.40\t",
                           "\tresult=1 done\r"}))
      << journal.Added();
}

TEST_F(ServiceWindows, MainWindowFailedUpdateShowsTheErrorBoxAndTheToolEnds) {
  // ready=0 does not keep the scanner off the list or the button disabled; the refusal comes only
  // once the update runs.
  AddDriver(L"kx310", L"kx310_storage", "version=0.40\r\nready=0\r\n");
  SetDrives("[drive.E]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n");
  const fw::test::JournalWatch journal;
  fw_e2e::Process fw = Start({});
  HWND window = WaitForDialog(fw, L"Quorvel Firmware Tool");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(fw_e2e::PollUntil([&] { return IsWindowEnabled(GetDlgItem(window, kUpdateFwId)) != FALSE; }, 60000));
  ASSERT_TRUE(fw_e2e::ClickButton(window, kUpdateFwId));
  const auto box = WaitForBox(fw);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"FW 更新失敗!!");
  fw_e2e::SaveWindowScreenshot(box->handle, ScreenshotPath(L"service-main-window-error-box"));
  ASSERT_TRUE(fw_e2e::ClickButton(box->handle, IDOK));
  ASSERT_TRUE(fw.WaitForExit(60000));
  // A failed update still ends the windowed tool with 0. Only the journal carries result 5,
  // whereas the quiet run turns the same outcome into its exit code.
  EXPECT_EQ(fw.ExitCode(), 0u);
  EXPECT_TRUE(journal.HasLineWith(
      {"\tmode=main window\tpath=driver\t", "\tresult=5 card not ready\tstep=scanner not ready for the update\t"}))
      << journal.Added();
}

TEST_F(ServiceWindows, DeviceListWindowListsTheScannersAndUpdatesTheSelectedOne) {
  const std::wstring driver = AddDriver(L"kx310", L"kx310_storage", "version=0.38\r\nbattery=0,1,1\r\n");
  AddDriver(L"kx410d", L"kx410d_storage", "version=0.40\r\n");
  SetDrives(
      "[drive.C]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n"
      "[drive.F]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-410D\r\n");
  const fw::test::JournalWatch journal;
  fw_e2e::Process fw = Start({L"-run"});
  HWND window = WaitForDialog(fw, L"Quorvel Firmware Tool");
  ASSERT_NE(window, nullptr);
  HWND list = GetDlgItem(window, kListId);
  std::vector<std::wstring> entries;
  // The window may appear before its list is filled, so the list is read until it holds both
  // scanners.
  fw_e2e::PollUntil(
      [&] {
        // The entries' labels, which the list keeps (LBS_HASSTRINGS): read by message, the same
        // from a 32-bit or a 64-bit window.
        entries.clear();
        // A failed read leaves `entries` empty, which counts as not ready and leads to another
        // try.
        if (auto read = fw_e2e::ReadListBox(list))
          for (const fw_e2e::ListBoxItem& item : read->items) entries.push_back(item.text);
        return entries.size() == 2;
      },
      30000);
  ASSERT_EQ(entries.size(), 2u);
  // Sorted in a copy, because `entries` must keep the list's own order for finding the KX-310's
  // index below.
  std::vector<std::wstring> texts = entries;
  std::sort(texts.begin(), texts.end());
  // A label shows the installed and the package version. The package has none for the KX-410D, so
  // nothing follows its arrow.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Quorvel KX-310 (0.38 --> 0.40)", L"Quorvel KX-410D (0.40 --> )"}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  // The shipped catalogue has no button texts: the template's captions stay.
  EXPECT_EQ(fw_e2e::ReadWindowText(GetDlgItem(window, IDOK)), L"Quit");
  EXPECT_EQ(fw_e2e::ReadWindowText(GetDlgItem(window, kRefreshId)), L"Refresh");
  EXPECT_EQ(fw_e2e::ReadWindowText(GetDlgItem(window, kUpdateFwId)), L"Update FW");
  fw_e2e::WaitUntilPainted(window, 300, 5000);
  fw_e2e::SaveWindowScreenshot(window, ScreenshotPath(L"service-device-list-window"));

  // Select the KX-310 and update it: the question, then the result, then the window ends.
  const int kx310 = entries[0].rfind(kModel + std::wstring(L" ("), 0) == 0 ? 0 : 1;
  // LB_SETCURSEL sends the window no selection notification, so the update has to take the list's
  // current selection when the button is clicked.
  SendMessageW(list, LB_SETCURSEL, kx310, 0);
  ASSERT_TRUE(fw_e2e::ClickButton(window, kUpdateFwId));
  auto question = WaitForBox(fw);
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->buttons.size(), 2u);      // OK and Cancel
  EXPECT_EQ(question->text, kAskBeforeUpdate);  // the catalogue has none: the tool's own text
  fw_e2e::SaveWindowScreenshot(question->handle, ScreenshotPath(L"service-device-list-question-box"));
  ASSERT_TRUE(fw_e2e::ClickButton(question->handle, IDOK));
  // Without this wait the next WaitForBox could find the question again and take it for the
  // result.
  ASSERT_TRUE(fw_e2e::WaitForWindowGone(question->handle, 10000));
  auto result = WaitForBox(fw);
  ASSERT_TRUE(result.has_value());
  // A single button tells the result box from the question, which has two.
  EXPECT_EQ(result->buttons.size(), 1u);
  EXPECT_EQ(result->text, L"Firmware update completed!");
  EXPECT_NE(ReadText(driver + L"\\driver_calls.log").find("GeneralOperation 2 16426"), std::string::npos);
  EXPECT_TRUE(CardHoldsModelFiles());
  ASSERT_TRUE(fw_e2e::ClickButton(result->handle, IDOK));
  ASSERT_TRUE(fw.WaitForExit(60000));
  EXPECT_EQ(fw.ExitCode(), 0u);
  EXPECT_TRUE(
      journal.HasLineWith({"\tupdate\tmode=device list\tpath=driver\tmodel=Quorvel KX-310\t"
                           "drive=C:\tinstalled=0.38\tpackage=0.40\t",
                           "\tresult=1 done\r"}))
      << journal.Added();
}

// The device list window updates on a worker: while the driver holds the update for seconds, the
// window answers every WM_NULL within 500 ms, with its buttons disabled.
TEST_F(ServiceWindows, DeviceListWindowAnswersWhileTheDriverHoldsTheUpdate) {
  const std::wstring driver = AddDriver(L"kx310", L"kx310_storage", "version=0.38\r\n");
  SetDrives("[drive.E]\r\ntype=removable\r\nvendor=Quorvel\r\nproduct=KX-310\r\n");
  // The test driver's hold works through these two named events: it signals the first when a call
  // is held and waits for the second. They are created before the tool starts and are
  // manual-reset, so a signal stays set however late the other side looks.
  fw::KernelHandle entered(CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_entered"));
  fw::KernelHandle release(CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_release"));
  fw_e2e::Process fw = Start({L"-run"});
  HWND window = WaitForDialog(fw, L"Quorvel Firmware Tool");
  ASSERT_NE(window, nullptr);
  HWND list = GetDlgItem(window, kListId);
  ASSERT_TRUE(fw_e2e::PollUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }, 30000));
  // The hold is switched on only after the scanner is listed; earlier it would catch the calls
  // that fill the list. With ready=0 the update fails once released, so no files need to reach a
  // card.
  SetScenario(driver, "version=0.38\r\nready=0\r\nhold=1\r\n");  // the update's driver call holds
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  ASSERT_TRUE(fw_e2e::ClickButton(window, kUpdateFwId));
  auto question = WaitForBox(fw);
  ASSERT_TRUE(question.has_value());
  ASSERT_TRUE(fw_e2e::ClickButton(question->handle, IDOK));
  // From here the driver is known to be inside the held call, so the messages below measure the
  // window during the update and not before it.
  ASSERT_EQ(WaitForSingleObject(entered.Get(), 30000), WAIT_OBJECT_0);
  // Kept as a time: what is tested is that the window answers throughout a span while the
  // driver holds, probed as Windows does before it calls a window "not responding".
  int sent = 0, answered = 0;
  // Sends one message about every 100 ms for 3 seconds, roughly 30 in all. A blocked window would
  // cost 500 ms plus the pause each time and get only about 5, so the lower limit of 20 fails too.
  for (const ULONGLONG end = GetTickCount64() + 3000; GetTickCount64() < end; ++sent) {
    DWORD_PTR result = 0;
    answered += SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 500, &result) != 0;
    Sleep(100);
  }
  // Both button states are read before the release, since afterwards the update goes on and the
  // window may change them.
  const bool updateDisabled = IsWindowEnabled(GetDlgItem(window, kUpdateFwId)) == FALSE;
  const bool quitDisabled = IsWindowEnabled(GetDlgItem(window, IDOK)) == FALSE;
  // Lets the driver go before the results are checked, so the tool can finish its update and show
  // the box awaited below.
  SetEvent(release.Get());
  EXPECT_GE(sent, 20);
  EXPECT_EQ(answered, sent);
  EXPECT_TRUE(updateDisabled);
  EXPECT_TRUE(quitDisabled);
  auto result = WaitForBox(fw);
  ASSERT_TRUE(result.has_value());
  // The failure follows from ready=0 and shows that the worker's result still reaches the window
  // after the long hold.
  EXPECT_EQ(result->text, L"Firmware update failed!");
  ASSERT_TRUE(fw_e2e::ClickButton(result->handle, IDOK));
  ASSERT_TRUE(fw.WaitForExit(60000));
  EXPECT_EQ(fw.ExitCode(), 0u);
}

}  // namespace
