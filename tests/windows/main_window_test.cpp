// The main window created from its real template and driven in-process against test scanner
// drivers and simulated drives: the table, device arrival and removal, the update through its
// button, closing while workers run, and a storm of device changes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <dbt.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "../e2e/harness/keyboard_input.h"
#include "../e2e/harness/wait.h"
#include "answer_probe.h"
#include "app/window_failure_journal.h"
#include "dialog_driver.h"
#include "driver_hold.h"
#include "journal_watch.h"
#include "service_window_fixture.h"
#include "storage_card.h"
#include "ui/kx_fw_dlg.h"
#include "ui/resources/resource.h"
#include "virtual_clock.h"
#include "win/window_failure.h"
#include "window_pump.h"

namespace {

using fw::test::BoxIcon;
using fw::test::DialogDriver;
using fw::test::DriverHold;
using fw::test::kPrepareUpdate;
using fw::test::MessageBoxAnswerer;

// The cells follow the column order of the table: model, company, drive, firmware version, new
// firmware version, new WIFI firmware version, updatable. The image starts at -99, which no
// expectation uses, so an index that was never read cannot pass for image 0.
struct Row {
  std::wstring cells[7];
  int image = -99;
  const std::wstring& Model() const { return cells[0]; }
};

// The table is read back through list-view messages, so the tests compare what the control holds
// and not the inventory behind it. The pointers in the messages are valid because the window lives
// in this process.
std::vector<Row> Rows(HWND list) {
  std::vector<Row> rows;
  const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    Row row;
    for (int column = 0; column < 7; ++column) {
      wchar_t text[256] = {};
      LVITEMW item{};
      // LVM_GETITEMTEXTW takes the row from wParam, so the item carries just the column and the
      // buffer. LVM_GETITEMW below takes the row from iItem instead.
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 256;
      ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
      row.cells[column] = text;
    }
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    row.image = item.iImage;
    rows.push_back(row);
  }
  return rows;
}

// The result points into the vector passed in, so the caller keeps that vector alive and unchanged
// while using it. It is null when no row has the model.
const Row* RowOf(const std::vector<Row>& rows, const std::wstring& model) {
  for (const Row& row : rows)
    if (row.Model() == model) return &row;
  return nullptr;
}

// A model that is not in the table gives -1, which SelectRow takes as a request to clear the
// selection.
int RowIndexOf(HWND list, const std::wstring& model) {
  const std::vector<Row> rows = Rows(list);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Model() == model) return static_cast<int>(i);
  return -1;
}

// Selects and focuses only `row`; -1 clears the selection.
void SelectRow(HWND list, int row) {
  // The state stays zero while the mask names both bits, so they are cleared. The index -1 in the
  // message applies this to all rows, and no earlier selection survives beside the new one.
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  if (row < 0) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = row < 0 ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(list, LVM_SETITEMSTATE, row < 0 ? static_cast<WPARAM>(-1) : row, reinterpret_cast<LPARAM>(&item));
}

// WM_DEVICECHANGE as the system sends it for a volume.
void SendDeviceChange(HWND window, WPARAM event, wchar_t letter = L'E') {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof(volume);
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  // The mask has one bit for each drive letter, with A at bit 0: E gives 1 << 4 = 16 and F gives 1
  // << 5 = 32.
  volume.dbcv_unitmask = 1u << (letter - L'A');
  ::SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
}

// The click is posted, not sent, so the caller goes on before the window handles it. That lets a
// driver callback ask for the window's end and still return normally. The control's handle goes in
// lParam, as in a real button notification.
void PostClick(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Both the row count and the final status text have to match. A table that already has its rows
// does not count as loaded until the status says so.
bool Loaded(HWND dialog, int rows) {
  return static_cast<int>(::SendDlgItemMessageW(dialog, IDC_LIST, LVM_GETITEMCOUNT, 0, 0)) == rows &&
         fw::test::WindowText(::GetDlgItem(dialog, IDC_STATUS_TEXT)) == L"Load finish.";
}

// The control that has the focus on the windows of `thread` (read from any thread).
int FocusedControl(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return ::GetGUIThreadInfo(thread, &info) && info.hwndFocus ? ::GetDlgCtrlID(info.hwndFocus) : 0;
}

int ProcessThreads() {
  // A thread snapshot covers the whole system whatever process id is passed, which is why the loop
  // below filters by owner.
  fw::FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  // Thread32First fails unless the structure's size is filled in beforehand, and the count would
  // then be 0.
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry))
    count += entry.th32OwnerProcessID == ::GetCurrentProcessId();
  return count;
}

class MainWindowTest : public fw::test::JournaledServiceWindowTest {};

TEST_F(MainWindowTest, TableShowsEveryScannerWithItsCellsImageAndButtonState) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\nbattery=0,2,1\r\n");
  AddDriver(L"b-kx410d", L"kx410d_storage", "version=0.41\r\n");  // no battery report
  AddDrive(L'E', "KX-310");
  AddDrive(L'F', "KX-410D");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n1.2\r\n");
  AddPackageVersion(L"Quorvel KX-410D", "0.40\r\n");

  fw::CKX_FWDlg window;
  std::vector<Row> rows;
  // The flags start at the opposite of what the test expects, enabledOnKx410d at true and the
  // others at false. A callback that stops early therefore cannot satisfy the checks by default.
  bool loaded = false, enabledOnKx310 = false, enabledOnKx410d = true, firstSelected = false, enabledAfterLoad = false;
  std::wstring caption, quit, update, titles[7];
  int widths[7] = {}, imageCount = 0, imageWidth = 0, imageHeight = 0;
  DWORD extendedStyle = 0;
  HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
  DialogDriver driver([&](HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_LIST);
    loaded = fw::test::PumpUntil([&] { return Loaded(dialog, 2); }, 30000);
    rows = Rows(list);
    // A search from -1 returns the first selected row, or -1 when there is none, so 0 means that
    // the first row is selected.
    firstSelected = ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
    // Row 0 is selected without the focus: the button follows it all the same.
    enabledAfterLoad = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_UPDATE_FW)) != FALSE;
    SelectRow(list, RowIndexOf(list, L"Quorvel KX-310"));
    enabledOnKx310 = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_UPDATE_FW));
    // The row that cannot be updated is selected after the one that can, so the button has to
    // change from enabled to disabled. A button that was merely left alone would fail one of the
    // two checks.
    SelectRow(list, RowIndexOf(list, L"Quorvel KX-410D"));
    enabledOnKx410d = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_UPDATE_FW));
    caption = fw::test::WindowText(dialog);
    quit = fw::test::WindowText(::GetDlgItem(dialog, IDOK));
    update = fw::test::WindowText(::GetDlgItem(dialog, IDC_UPDATE_FW));
    for (int column = 0; column < 7; ++column) {
      wchar_t text[64] = {};
      LVCOLUMNW entry{};
      entry.mask = LVCF_TEXT | LVCF_WIDTH;
      entry.pszText = text;
      entry.cchTextMax = 64;
      ::SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&entry));
      titles[column] = text;
      widths[column] = entry.cx;
    }
    extendedStyle = static_cast<DWORD>(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    imageCount = ::ImageList_GetImageCount(images);
    ::ImageList_GetIconSize(images, &imageWidth, &imageHeight);
    bigIcon = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
    smallIcon = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
    dragIcon = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0));
    // Everything is copied into locals before this click, because the window and its controls are
    // gone once DoModal returns. The checks then run on the copies.
    PostClick(dialog, IDOK);
  });
  EXPECT_EQ(window.DoModal(), IDOK);
  ASSERT_TRUE(driver.Ran());
  ASSERT_TRUE(loaded);

  ASSERT_EQ(rows.size(), 2u);
  const Row* kx310 = RowOf(rows, L"Quorvel KX-310");
  const Row* kx410d = RowOf(rows, L"Quorvel KX-410D");
  ASSERT_TRUE(kx310 && kx410d);
  // The first line of the package version text fills the new firmware column and the second the
  // WIFI column. KX-310 has 0.40 and 1.2; KX-410D has a single line, so its WIFI cell is empty.
  const wchar_t* expected310[] = {L"Quorvel KX-310", L"Quorvel Inc.", L"E:", L"0.40", L"0.40", L"1.2", L"可更新"};
  const wchar_t* expected410[] = {L"Quorvel KX-410D", L"Quorvel Inc.", L"F:", L"0.41", L"0.40", L"", L"N/A"};
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(kx310->cells[column], expected310[column]) << column;
    EXPECT_EQ(kx410d->cells[column], expected410[column]) << column;
  }
  EXPECT_EQ(kx310->image, 2);   // battery half
  EXPECT_EQ(kx410d->image, 0);  // no battery report: the memory card
  EXPECT_TRUE(firstSelected);
  // The test does not rely on the order in which the scanners are listed. The button must be
  // enabled after the load exactly when the selected first row is the updatable KX-310.
  EXPECT_EQ(enabledAfterLoad, rows[0].Model() == L"Quorvel KX-310");
  EXPECT_TRUE(enabledOnKx310);    // equal versions are updatable
  EXPECT_FALSE(enabledOnKx410d);  // 0.41 over 0.40 is not

  EXPECT_EQ(caption, L"Quorvel Firmware Tool");
  EXPECT_EQ(quit, L"Quit now");
  EXPECT_EQ(update, L"Update the FW");
  EXPECT_EQ(fw::AfxGetApp()->GetAppName(), L"Service Tool");
  const wchar_t* expectedTitles[] = {L"已安裝模組", L"公司名稱",        L"磁碟機",    L"FW 版本",
                                     L"新 FW 版本", L"新 WIFI FW 版本", L"是否可更新"};
  const int expectedWidths[] = {150, 80, 80, 80, 80, 120, 120};
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(titles[column], expectedTitles[column]);
    EXPECT_EQ(widths[column], expectedWidths[column]);
  }
  // The mask compares just these style bits, so further extended styles on the list do not fail
  // the test.
  EXPECT_EQ(extendedStyle & 0x421u, 0x421u);
  EXPECT_EQ(imageCount, 4);
  EXPECT_EQ(imageWidth, 28);
  EXPECT_EQ(imageHeight, 28);
  const HICON appIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  // LoadIconW returns the same shared handle when the same resource is loaded again, so comparing
  // handles is enough to show that it is the same icon.
  EXPECT_EQ(bigIcon, appIcon);
  EXPECT_EQ(smallIcon, appIcon);
  EXPECT_EQ(dragIcon, appIcon);
}

TEST_F(MainWindowTest, TheRowImagesAreDrawnInTheirIconPlace) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\nbattery=0,2,1\r\n");  // battery half
  AddDrive(L'E', "KX-310");
  fw::CKX_FWDlg window;
  int best = 0, imagePixels = 0;
  DialogDriver driver([&](HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_LIST);
    ASSERT_TRUE(fw::test::PumpUntil([&] { return Loaded(dialog, 1); }, 30000));
    SelectRow(list, -1);  // a selected row's image is drawn blended with the selection colour
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    fw::test::WaitForPostedMessages(dialog, 30000);
    RECT icon{LVIR_ICON, 0, 0, 0};
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    const fw::test::WindowPixels pixels(list);
    // The image as the image list draws it on the list's ground.
    const COLORREF ground = static_cast<COLORREF>(::SendMessageW(list, LVM_GETBKCOLOR, 0, 0));
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    fw::WindowDc screen(nullptr);
    fw::MemoryDc memory(::CreateCompatibleDC(screen.Get()));
    fw::GdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), 28, 28));
    fw::GdiObject brush(::CreateSolidBrush(ground));
    COLORREF expected[28][28];
    {
      fw::SelectionScope selected(memory.Get(), bitmap.Get());
      RECT all{0, 0, 28, 28};
      ::FillRect(memory.Get(), &all, static_cast<HBRUSH>(brush.Get()));
      ::ImageList_Draw(images, 2, memory.Get(), 0, 0, ILD_NORMAL);
      for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x) {
          expected[y][x] = ::GetPixel(memory.Get(), x, y);
          imagePixels += expected[y][x] != ground;
        }
    }
    // Where the screenshot shows it: at the row's icon place, give or take its centring.
    for (int dy = -2; dy <= 4; ++dy)
      for (int dx = -2; dx <= 4; ++dx) {
        int same = 0;
        for (int y = 0; y < 28; ++y)
          for (int x = 0; x < 28; ++x) same += pixels.At(icon.left + dx + x, icon.top + dy + y) == expected[y][x];
        best = std::max(best, same);
      }
    PostClick(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  EXPECT_GT(imagePixels, 100);  // the 48-pixel icon drawn down to 28 pixels is there
  EXPECT_GE(best, 28 * 28 * 95 / 100);
}

TEST_F(MainWindowTest, DeviceArrivalAndRemovalUpdateTheRowsInPlace) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\n");
  AddDrive(L'E', "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  fw::CKX_FWDlg window;
  std::vector<std::vector<Row>> stages;
  std::vector<bool> buttons;
  DialogDriver driver([&](HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_LIST);
    HWND button = ::GetDlgItem(dialog, IDC_UPDATE_FW);
    auto stage = [&](const wchar_t* fw) {
      // The wait is for the firmware cell alone, and the other cells are compared after the window
      // has closed. When it times out, the snapshot is taken anyway, so the difference shows up in
      // the checks for that stage.
      fw::test::PumpUntil([&] { return Rows(list).size() == 1 && Rows(list)[0].cells[3] == fw; }, 30000);
      stages.push_back(Rows(list));
      buttons.push_back(::IsWindowEnabled(button) != FALSE);
    };
    fw::test::PumpUntil([&] { return Loaded(dialog, 1); }, 30000);
    stage(L"0.40");
    // The scanner now answers with a newer version: arrival.
    fw::test::WriteDriverScenario(folder, "version=0.41\r\n");
    // The scenario is changed before the event is sent, because the query that the event sets off
    // has to find the new answer. The later stages keep the same order of change first, event
    // second.
    SendDeviceChange(dialog, DBT_DEVICEARRIVAL);
    stage(L"0.41");
    // Its drive goes away: removal.
    RemoveDrive(L'E');
    SendDeviceChange(dialog, DBT_DEVICEREMOVECOMPLETE);
    stage(L"");
    // Back with the package's version.
    fw::test::WriteDriverScenario(folder, "version=0.40\r\n");
    AddDrive(L'E', "KX-310");
    SendDeviceChange(dialog, DBT_DEVICEARRIVAL);
    stage(L"0.40");
    PostClick(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  // The number of stages is asserted because the loop below uses the same index for stages,
  // buttons and expected.
  ASSERT_EQ(stages.size(), 4u);
  struct Expected {
    const wchar_t* drive;
    const wchar_t* fw;
    const wchar_t* updatable;
    int image;
    bool button;
  };
  const Expected expected[] = {
      {L"E:", L"0.40", L"可更新", 3, true},
      {L"E:", L"0.41", L"N/A", 3, false},
      {L"", L"", L"N/A", 0, false},  // no drive: the driver is not asked, the battery unknown
      {L"E:", L"0.40", L"可更新", 3, true},
  };
  for (size_t i = 0; i < stages.size(); ++i) {
    ASSERT_EQ(stages[i].size(), 1u) << i;  // rows change in place; none is added
    EXPECT_EQ(stages[i][0].Model(), L"Quorvel KX-310") << i;
    EXPECT_EQ(stages[i][0].cells[2], expected[i].drive) << i;
    EXPECT_EQ(stages[i][0].cells[3], expected[i].fw) << i;
    EXPECT_EQ(stages[i][0].cells[6], expected[i].updatable) << i;
    EXPECT_EQ(stages[i][0].image, expected[i].image) << i;
    EXPECT_EQ(buttons[i], expected[i].button) << i;
  }
}

// "Update FW": the update worker, the result box, then the window ends (and with it the tool).
class MainWindowUpdateTest : public MainWindowTest {
 protected:
  struct Run {
    INT_PTR result = 0;
    std::vector<fw::test::SeenBox> boxes;
    bool windowStayed = false;
  };
  // Waits for the load, runs `beforeClick`, presses "Update FW" and waits for a box.
  Run PressUpdate(std::function<void(HWND)> beforeClick = nullptr, std::function<void(HWND)> whileUpdating = nullptr) {
    Run run;
    fw::CKX_FWDlg window;
    MessageBoxAnswerer boxes;
    DialogDriver driver(
        [&](HWND dialog) {
          EXPECT_TRUE(fw::test::PumpUntil([&] { return Loaded(dialog, 1); }, 30000));
          if (beforeClick) beforeClick(dialog);
          PostClick(dialog, IDC_UPDATE_FW);
          if (whileUpdating) {
            fw::test::WaitForPostedMessages(dialog, 30000);  // the click has been handled
            whileUpdating(dialog);
          }
          fw::test::PumpUntil([&] { return !boxes.Boxes().empty(); }, 60000);
          // Kept as a time: a window that stays shows it by an absence, which no message marks.
          fw::test::PumpFor(200);
          run.windowStayed = ::IsWindowVisible(dialog) != FALSE;
          if (run.windowStayed) PostClick(dialog, IDOK);
        },
        120000);
    run.result = window.DoModal();
    run.boxes = boxes.Boxes();
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.WatchdogFired());
    return run;
  }
};

TEST_F(MainWindowUpdateTest, ASuccessfulUpdateReachesTheScannerShowsTheChineseBoxAndEndsTheWindow) {
  fw_sim::StorageCard card;
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\n");
  AddDrive(card.Letter(), "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  LastModel().Add(L"fw.bin", fw::update_test::PatternBytes(4000));
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);

  const Run run = PressUpdate();
  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(run.windowStayed);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateSucceeded);
  EXPECT_EQ(run.boxes[0].caption, L"Service Tool");
  EXPECT_EQ(run.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(run.boxes[0].buttons, std::vector<int>{IDOK});
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), kPrepareUpdate), 1);
  // Success is judged by the bytes on the simulated card as well as by the box: the whole
  // 4000-byte file must have arrived.
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), fw::update_test::PatternBytes(4000));
}

TEST_F(MainWindowUpdateTest, AFailedUpdateShowsTheErrorBoxAndEndsTheWindow) {
  // The scanner reports the package's own version, so the row is updatable and the click does
  // reach the worker. The load has to complete despite ready=0, and the failure comes from the
  // update.
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\nready=0\r\n");
  AddDrive(L'E', "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  const Run run = PressUpdate();
  EXPECT_EQ(run.result, IDOK);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, L"FW 更新失敗!!");
  EXPECT_EQ(run.boxes[0].icon, BoxIcon::kError);
}

TEST_F(MainWindowUpdateTest, WithNoRowSelectedNothingIsUpdatedAndTheWindowStays) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\n");
  AddDrive(L'E', "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  bool enabledWithoutSelection = false;
  const Run run = PressUpdate([&](HWND dialog) {
    // The selection is cleared after the load, which had selected the first row. The button stays
    // enabled, so the click really arrives and the window itself has to notice that no row is
    // selected.
    SelectRow(::GetDlgItem(dialog, IDC_LIST), -1);  // clearing the selection leaves the button as it was
    enabledWithoutSelection = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_UPDATE_FW)) != FALSE;
  });
  EXPECT_TRUE(enabledWithoutSelection);
  EXPECT_TRUE(run.windowStayed);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kNoScannerSelected);
  EXPECT_EQ(run.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), "InitializeDriver"), 1);  // the load's query only
}

TEST_F(MainWindowUpdateTest, ADeviceChangeDuringTheUpdateChangesNothing) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\n");
  AddDrive(L'E', "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  DriverHold hold;
  std::vector<Row> before, during;
  bool stayedWhileUpdating = false;
  const Run run = PressUpdate(
      [&](HWND dialog) {
        before = Rows(::GetDlgItem(dialog, IDC_LIST));
        fw::test::WriteDriverScenario(folder, "version=0.40\r\nready=0\r\nhold=1\r\n");
      },
      [&](HWND dialog) {
        ASSERT_TRUE(fw::test::PumpUntil([&] { return hold.Entered(); }, 30000));  // the update is in the driver
        RemoveDrive(L'E');
        for (int i = 0; i < 5; ++i) SendDeviceChange(dialog, i % 2 ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE);
        // Neither the close box nor the quit button cuts the update short.
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        PostClick(dialog, IDOK);
        EXPECT_TRUE(fw::test::WaitForPostedMessages(dialog, 30000, 2));  // and what they post in turn
        stayedWhileUpdating = ::IsWindowVisible(dialog) != FALSE;
        during = Rows(::GetDlgItem(dialog, IDC_LIST));
        hold.Release();
      });
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(stayedWhileUpdating);
  for (int column = 0; column < 7; ++column) EXPECT_EQ(during[0].cells[column], before[0].cells[column]);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, L"FW 更新失敗!!");
  // The load's query and the update: no device-change query in between.
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), "InitializeDriver"), 2);
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), "GetScannerAbilityEx"), 1);
}

TEST_F(MainWindowTest, ClosingWhileTheLoadAndDeviceChangeWorkersRunWaitsForThemAndLeavesNoThread) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\nhold=1\r\n");
  AddDrive(L'E', "KX-310");
  DriverHold hold;
  const int threadsBefore = ProcessThreads();
  fw::CKX_FWDlg window;
  bool entered = false;
  bool stayedWhileTheLoadRan = false;
  std::thread releaser;
  DialogDriver driver([&](HWND dialog) {
    entered = fw::test::PumpUntil([&] { return hold.Entered(); }, 30000);  // the load is inside the driver
    SendDeviceChange(dialog, DBT_DEVICEARRIVAL);                           // a device-change worker waits for the load
    releaser = std::thread([&, dialog] {
      // Once the window reads its queue again its close is under way, waiting for the workers:
      // the window stays until they have replied.
      fw::test::WaitForPostedMessages(dialog, 30000);
      stayedWhileTheLoadRan = ::IsWindowVisible(dialog) != FALSE;
      hold.Release();
    });
    ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(window.DoModal(), IDOK);
  releaser.join();
  ASSERT_TRUE(driver.Ran());
  EXPECT_TRUE(entered);
  EXPECT_TRUE(stayedWhileTheLoadRan);
  // The window returned only after its workers had ended: the driver was left and unloaded,
  // and nothing is added afterwards.
  const std::vector<std::string> calls = fw::test::DriverCalls(folder);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "unload");
  // Kept as a time: nothing may be added afterwards, and an absence has no event to wait for.
  ::Sleep(300);
  EXPECT_EQ(fw::test::DriverCalls(folder).size(), calls.size());
  EXPECT_EQ(ProcessThreads(), threadsBefore);
}

// 1,000 device changes while the load worker refreshes and the drives come and go.
TEST_F(MainWindowTest, AThousandDeviceChangesDuringLoadAndDriveChangesLeaveEveryRowWhole) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\nhold=1\r\n");
  AddDriver(L"b-kx410d", L"kx410d_storage", "version=0.41\r\n");
  AddDrive(L'E', "KX-310");
  AddDrive(L'F', "KX-410D");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  AddPackageVersion(L"Quorvel KX-410D", "0.40\r\n");
  DriverHold hold;
  const int threadsBefore = ProcessThreads();

  // Every row's texts must come from one inventory entry of its own model.
  std::vector<std::string> faults;
  auto checkRows = [&](HWND list) {
    for (const Row& row : Rows(list)) {
      const bool kx310 = row.Model() == L"Quorvel KX-310";
      const bool kx410d = row.Model() == L"Quorvel KX-410D";
      const wchar_t* drive = kx310 ? L"E:" : L"F:";
      const wchar_t* version = kx310 ? L"0.40" : L"0.41";
      bool whole = (kx310 || kx410d) && row.cells[1] == L"Quorvel Inc." && row.cells[4] == L"0.40";
      whole = whole && (row.cells[2].empty() || row.cells[2] == drive);
      whole = whole && (row.cells[3].empty() || row.cells[3] == version);
      whole = whole && (!row.cells[2].empty() || row.cells[3].empty());  // no drive: no version asked
      whole = whole && row.cells[6] == (kx310 && !row.cells[3].empty() ? L"可更新" : L"N/A");
      if (!whole)
        faults.push_back(std::string(row.cells[2].begin(), row.cells[2].end()) + "|" +
                         std::string(row.cells[3].begin(), row.cells[3].end()));
    }
  };

  fw::CKX_FWDlg window;
  std::atomic<bool> stop{false};
  std::thread drives;
  int sent = 0;
  std::vector<Row> final;
  DialogDriver driver(
      [&](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, IDC_LIST);
        EXPECT_TRUE(fw::test::PumpUntil([&] { return hold.Entered(); }, 30000));  // the load refreshes
        drives = std::thread([&] {
          for (int i = 0; !stop; ++i) {
            if (i % 2) {
              RemoveDrive(L'F');
              fw_sim::SimulatedDrives::Instance().SetType(L'E', DRIVE_CDROM);  // not probed
            } else {
              AddDrive(L'F', "KX-410D");
              fw_sim::SimulatedDrives::Instance().SetType(L'E', DRIVE_REMOVABLE);
            }
            ::Sleep(1);
          }
        });
        for (; sent < 1000; ++sent) {
          if (sent == 300) hold.Release();  // the load goes on while the events keep coming
          SendDeviceChange(dialog, sent % 2 ? DBT_DEVICEREMOVECOMPLETE : DBT_DEVICEARRIVAL, sent % 2 ? L'F' : L'E');
          if (sent % 50 == 0) {
            fw::test::PumpFor(5);  // a pace, not a wait: the load's replies come in between the bursts
            checkRows(list);
          }
        }
        stop = true;
        drives.join();
        AddDrive(L'F', "KX-410D");
        fw_sim::SimulatedDrives::Instance().SetType(L'E', DRIVE_REMOVABLE);
        SendDeviceChange(dialog, DBT_DEVICEARRIVAL);
        fw::test::PumpUntil(
            [&] {
              const std::vector<Row> rows = Rows(list);
              const Row* a = RowOf(rows, L"Quorvel KX-310");
              const Row* b = RowOf(rows, L"Quorvel KX-410D");
              return rows.size() == 2 && a && b && a->cells[3] == L"0.40" && b->cells[2] == L"F:";
            },
            60000);
        checkRows(list);
        final = Rows(list);
        ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      },
      180000);
  EXPECT_EQ(window.DoModal(), IDOK);
  ASSERT_TRUE(driver.Ran());
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_EQ(sent, 1000);
  EXPECT_TRUE(faults.empty()) << faults.size() << " torn rows";
  ASSERT_EQ(final.size(), 2u);  // rows were never added by the device changes
  const Row* kx310 = RowOf(final, L"Quorvel KX-310");
  ASSERT_NE(kx310, nullptr);
  EXPECT_EQ(kx310->cells[2], L"E:");
  EXPECT_EQ(kx310->cells[6], L"可更新");
  EXPECT_EQ(ProcessThreads(), threadsBefore);  // no worker left after the window closed
}

// The window keeps answering while a driver call holds its worker for seconds: during an update,
// and after Quit while the load is still inside the driver (the window then waits for its
// worker before it goes).
class MainWindowAnswerTest : public MainWindowTest {
 protected:
  struct Run {
    INT_PTR result = 0;
    bool entered = false;
    int sent = 0, unanswered = 0;
    std::vector<fw::test::SeenBox> boxes;
  };
  // The argument chooses which worker is caught in the driver. True holds the load and then quits;
  // false lets the load finish and holds the update that the click starts.
  Run HoldAndProbe(bool holdTheLoad) {
    const std::wstring folder =
        AddDriver(L"a-kx310", L"kx310_storage", holdTheLoad ? "version=0.40\r\nhold=1\r\n" : "version=0.40\r\n");
    AddDrive(L'E', "KX-310");
    AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
    DriverHold hold;
    fw::CKX_FWDlg window;
    MessageBoxAnswerer boxes;
    // The probe is created inside the callback but has to outlive it, because it watches the
    // window while DoModal goes on running. The pointer is therefore kept out here.
    std::unique_ptr<fw::test::AnswerProbe> probe;
    Run run;
    DialogDriver driver(
        [&](HWND dialog) {
          if (!holdTheLoad) {
            ASSERT_TRUE(fw::test::PumpUntil([&] { return Loaded(dialog, 1); }, 30000));
            // As the load has already finished, this hold catches the driver call made by the
            // update.
            fw::test::WriteDriverScenario(folder, "version=0.40\r\nready=0\r\nhold=1\r\n");
            PostClick(dialog, IDC_UPDATE_FW);
          }
          ASSERT_TRUE(fw::test::PumpUntil([&] { return hold.Entered(); }, 30000));
          // From here the test pumps nothing: only the window's own loops answer.
          probe = std::make_unique<fw::test::AnswerProbe>([dialog] { return dialog; }, 3000,
                                                          [&] {
                                                            run.entered = hold.Entered();
                                                            // The hold is released by the probe's own callback,
                                                            // so the worker cannot leave the driver before the
                                                            // probe has got that far.
                                                            hold.Release();
                                                          });
          // Quit is posted only after the load is known to be inside the driver, so the window
          // really has a held worker to wait for.
          if (holdTheLoad) PostClick(dialog, IDOK);
        },
        90000);
    run.result = window.DoModal();
    EXPECT_FALSE(driver.WatchdogFired());
    // The pointer is null when an assertion ended the callback early. Otherwise the join comes
    // first, both to have final counts and because the probe's callback refers to locals of this
    // function.
    if (probe) {
      probe->Join();
      run.sent = probe->Sent();
      run.unanswered = probe->Unanswered();
    }
    run.boxes = boxes.Boxes();
    return run;
  }
};

TEST_F(MainWindowAnswerTest, TheWindowAnswersThroughoutAnUpdateHeldInTheDriver) {
  const Run run = HoldAndProbe(false);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(run.entered);
  // A minimum number of messages is required because zero unanswered out of zero sent would prove
  // nothing.
  EXPECT_GE(run.sent, 20);
  EXPECT_EQ(run.unanswered, 0) << "of " << run.sent;
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateFailed);
}

TEST_F(MainWindowAnswerTest, AfterQuitTheWindowAnswersWhileItWaitsForALoadHeldInTheDriver) {
  const Run run = HoldAndProbe(true);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(run.entered);
  EXPECT_GE(run.sent, 20);  // the window stays until its worker has left the driver
  EXPECT_EQ(run.unanswered, 0) << "of " << run.sent;
  // Only the load was running and no update was asked for, so there is no result to show.
  EXPECT_TRUE(run.boxes.empty());
}

// A window whose update worker meets what the test chooses.
class MainWindowWithUpdate : public fw::CKX_FWDlg {
 public:
  // Both hooks are optional, and an empty one falls back to the real window's behaviour. They are
  // called in the course of the update, so they must be set before DoModal starts.
  std::function<fw::UpdateResult(int)> update;
  std::function<bool(HWND, fw::UpdateResult)> post;

 protected:
  fw::UpdateResult RunUpdate(int index) override { return update ? update(index) : CKX_FWDlg::RunUpdate(index); }
  // The return value tells whether the finish message was posted. A test can return false without
  // posting to lose the message, or post other messages around it.
  bool PostUpdateFinished(HWND window, fw::UpdateResult result) override {
    return post ? post(window, result) : CKX_FWDlg::PostUpdateFinished(window, result);
  }
};

// However the worker ends (an exception of any type, its finish message lost), the window leaves
// its busy state, shows the result box and ends; an exception is journaled with the window.
class MainWindowWorkerEndTest : public MainWindowTest {
 protected:
  struct Run {
    INT_PTR result = 0;
    std::vector<fw::test::SeenBox> boxes;
  };
  void SetUp() override {
    // The base set-up runs first because the calls below add drivers, drives and packages to the
    // fixture it prepares.
    MainWindowTest::SetUp();
    AddDriver(L"a-kx310", L"kx310_storage", "version=0.40\r\n");
    AddDrive(L'E', "KX-310");
    AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  }
  Run Update(std::function<fw::UpdateResult(int)> update, std::function<bool(HWND, fw::UpdateResult)> post = nullptr) {
    fw::ClearDevices();  // each window loads its own inventory
    MainWindowWithUpdate window;
    window.update = std::move(update);
    window.post = std::move(post);
    MessageBoxAnswerer boxes;
    DialogDriver driver(
        [&](HWND dialog) {
          // The update hook is reached through the button, so the load has to finish and leave its
          // updatable row selected first.
          ASSERT_TRUE(fw::test::PumpUntil([&] { return Loaded(dialog, 1); }, 30000));
          PostClick(dialog, IDC_UPDATE_FW);
        },
        30000);
    Run run;
    run.result = window.DoModal();
    EXPECT_FALSE(driver.WatchdogFired());
    run.boxes = boxes.Boxes();
    return run;
  }
};

TEST_F(MainWindowWorkerEndTest, AnUpdateThatThrowsAnyTypeEndsInTheFailureBoxAndAJournalLine) {
  struct Case {
    const char* name;
    std::function<fw::UpdateResult(int)> update;
    const char* journaled;
  };
  // The two cases differ in what can be journaled: a standard exception brings its own text, while
  // a thrown int has none and gets a fixed wording.
  const Case cases[] = {
      {"standard exception", [](int) -> fw::UpdateResult { throw std::runtime_error("driver table torn"); },
       "driver table torn"},
      {"other type", [](int) -> fw::UpdateResult { throw 7; }, "an exception of an unknown type"},
  };
  for (const Case& test : cases) {
    // A new watch is made for each case, so the line left by the first exception cannot satisfy
    // the check for the second.
    const fw::test::JournalWatch journal;
    const Run run = Update(test.update);
    EXPECT_EQ(run.result, IDOK) << test.name;
    ASSERT_EQ(run.boxes.size(), 1u) << test.name;
    EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateFailed) << test.name;
    EXPECT_EQ(run.boxes[0].icon, BoxIcon::kError) << test.name;
    EXPECT_TRUE(journal.HasLineWith({"source=window", "main window: the update ended on an exception", test.journaled}))
        << test.name << ": " << journal.Added();
  }
}

TEST_F(MainWindowWorkerEndTest, AFinishMessageThatNeverArrivesStillEndsTheBusyStateWithTheWorkersResult) {
  // The hook posts nothing and reports failure, while the worker's result is success. The success
  // box therefore shows that the real result reached the window by another way than the message.
  const Run run = Update([](int) { return fw::kUpdateDone; }, [](HWND, fw::UpdateResult) { return false; });
  EXPECT_EQ(run.result, IDOK);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateSucceeded);
}

// Quit between the worker's end and its result: the result box is shown all the same.
TEST_F(MainWindowWorkerEndTest, QuitAfterTheWorkerEndedButBeforeItsResultArrivedCannotSkipTheResultBox) {
  // The finish message is posted behind a Quit click, as a user's click can come first.
  const Run run = Update([](int) { return fw::kUpdateCardNotReady; },
                         [](HWND dialog, fw::UpdateResult result) {
                           // Posted messages keep their order in the window's queue, so the quit
                           // click is handled before the finish message that follows it.
                           PostClick(dialog, IDOK);
                           return ::PostMessageW(dialog, fw::CKX_FWDlg::WM_UPDATE_FINISHED, result, 0) != FALSE;
                         });
  EXPECT_EQ(run.result, IDOK);
  // Exactly one box is expected: the early quit must neither swallow the result nor cause it to be
  // shown twice.
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateFailed);
}

// A click on "Update FW" that the window dispatches while it joins the ended worker starts
// nothing: one update, one result box, no second worker tried.
TEST_F(MainWindowWorkerEndTest, AnUpdateClickWhileTheEndedWorkerIsJoinedStartsNothing) {
  std::atomic<int> updates{0};
  const fw::test::JournalWatch journal;
  const Run run = Update(
      [&](int) {
        ++updates;
        return fw::kUpdateDone;
      },
      [](HWND dialog, fw::UpdateResult result) {
        const bool posted = ::PostMessageW(dialog, fw::CKX_FWDlg::WM_UPDATE_FINISHED, result, 0) != FALSE;
        PostClick(dialog, IDC_UPDATE_FW);
        // The window handles both while this worker has not yet ended.
        EXPECT_TRUE(fw::test::WaitForPostedMessages(dialog, 20000));
        return posted;
      });
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(updates.load(), 1);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateSucceeded);
  EXPECT_FALSE(journal.HasLineWith({"the update thread could not start"})) << journal.Added();
}

// The worker has replied but its thread has yet to end: the window waits for it in its own
// loop, where Tab keeps moving the focus (real key presses; Update FW is disabled meanwhile).
TEST_F(MainWindowWorkerEndTest, TabMovesTheFocusWhileARepliedWorkerHasYetToEnd) {
  const DWORD windowThread = ::GetCurrentThreadId();
  std::vector<int> focus;
  bool replyHandled = false;
  const Run run = Update([](int) { return fw::kUpdateDone; },
                         [&](HWND dialog, fw::UpdateResult result) {
                           const bool posted =
                               ::PostMessageW(dialog, fw::CKX_FWDlg::WM_UPDATE_FINISHED, result, 0) != FALSE;
                           replyHandled = fw::test::WaitForPostedMessages(dialog, 20000);
                           focus.push_back(FocusedControl(windowThread));
                           for (int press = 0; press < 2; ++press) {
                             const int before = focus.back();
                             fw_e2e::TypeKey(VK_TAB);
                             fw_e2e::PollUntil([&] { return FocusedControl(windowThread) != before; }, 10000, 1);
                             focus.push_back(FocusedControl(windowThread));
                           }
                           return posted;
                         });
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(replyHandled);
  EXPECT_EQ(focus, (std::vector<int>{IDC_LIST, IDOK, IDC_LIST}));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, fw::CKX_FWDlg::kUpdateSucceeded);
}

// With the shipped catalogue (no IDS2, IDS4) the buttons keep their template captions.
TEST_F(MainWindowTest, ButtonsWhoseCatalogueTextIsMissingKeepTheirTemplateCaptions) {
  // The catalogue is written with the application's name alone, so the name still comes from it
  // while both buttons have no text to take.
  WriteCatalogue({{L"IDS1", L"Service Tool"}});
  fw::CKX_FWDlg window;
  std::wstring quit, update;
  DialogDriver driver([&](HWND dialog) {
    // The captions are read without waiting for the load, so they must already be settled when the
    // window is handed to the callback.
    quit = fw::test::WindowText(::GetDlgItem(dialog, IDOK));
    update = fw::test::WindowText(::GetDlgItem(dialog, IDC_UPDATE_FW));
    PostClick(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  EXPECT_EQ(quit, L"QUIT");
  EXPECT_EQ(update, L"Update FW");
  EXPECT_EQ(fw::AfxGetApp()->GetAppName(), L"Service Tool");
}

}  // namespace
