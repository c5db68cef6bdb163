#include "ui/kx_fw_dlg.h"

#include <dbt.h>

#include "catalogue/catalogue.h"
#include "discovery/drive_probe.h"
#include "discovery/refresh.h"
#include "discovery/update_available.h"
#include "ui/device_rows.h"
#include "ui/guarded_update.h"
#include "ui/list_accessibility.h"
#include "ui/resources/resource.h"
#include "update/journaled_update.h"
#include "win/finish_message.h"
#include "win/paint_scope.h"
#include "win/win_app.h"
#include "win/window_failure.h"

namespace fw {

const wchar_t CKX_FWDlg::kNoScannerSelected[] = L"請先選擇要更新的掃瞄器。";
const wchar_t CKX_FWDlg::kUpdateSucceeded[] =
    L"注意! 更新中請勿操作掃瞄器, 否則會造成無法挽回的錯誤。\n"
    L"\n"
    L"1. 請切換 WIFI 按鍵，準備更新 FW。\n"
    L"2. 更新完記得把 WIFI 鍵切回關閉狀態。";
const wchar_t CKX_FWDlg::kUpdateFailed[] = L"FW 更新失敗!!";

namespace {

constexpr UINT_PTR kLoadTimer = 0;
// While an update runs: notices a worker that ended without its finish message getting through.
constexpr UINT_PTR kUpdateWatchTimer = 1;
constexpr UINT kUpdateWatchMilliseconds = 1000;
constexpr int kImageSize = 28;
constexpr int kIconResourceSize = 48;
constexpr DWORD kListExtendedStyles = LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;  // 0x421
constexpr UINT kSelectedAndFocused = LVIS_SELECTED | LVIS_FOCUSED;

struct ColumnLayout {
  const wchar_t* title;
  int width;
};
constexpr ColumnLayout kColumns[kDeviceColumnCount] = {
    {L"已安裝模組", 150}, {L"公司名稱", 80},         {L"磁碟機", 80},      {L"FW 版本", 80},
    {L"新 FW 版本", 80},  {L"新 WIFI FW 版本", 120}, {L"是否可更新", 120},
};
// The order in which a new row's cells are written.
constexpr int kFillOrder[] = {kColumnModel,     kColumnDrive,        kColumnCompany,
                              kColumnFwVersion, kColumnNewFwVersion, kColumnNewWifiFwVersion,
                              kColumnUpdatable};
// The cells a device change can alter.
constexpr int kRefreshColumns[] = {kColumnDrive, kColumnFwVersion, kColumnUpdatable};
// Images of the list, by index: memory card, battery low, half, full.
constexpr int kImages[] = {kImageMemoryCard, kImageBatteryLow, kImageBatteryHalf, kImageBatteryFull};

int ListImage(const DEVICEINFO& device) {
  const int image = DeviceRowImageIndex(device);
  return image == kImageNone ? I_IMAGENONE : image;
}

}  // namespace

CKX_FWDlg::CKX_FWDlg()
    : CDialog(IDD_KX_FW_DIALOG), m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

CKX_FWDlg::~CKX_FWDlg() { StopWorkers(); }

BOOL CKX_FWDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  LoadCatalogue();
  // A text the catalogue lacks leaves what was there: the application's name, the template's captions.
  if (CWinApp* app = AfxGetApp()) app->SetAppName(CatalogueTextOr(L"IDS1", app->GetAppName()));
  SetWindowText(L"Quorvel Firmware Tool");
  SetDlgItemText(IDOK, CatalogueTextOr(L"IDS2", GetDlgItemText(IDOK)));
  SetDlgItemText(IDC_UPDATE_FW, CatalogueTextOr(L"IDS4", GetDlgItemText(IDC_UPDATE_FW)));

  m_list.Attach(GetDlgItem(IDC_LIST));
  BuildImageList();
  m_list.SetSmallImageList(m_ImageList.Get());
  m_list.SetExtendedStyle(0, kListExtendedStyles);
  InsertColumns();
  BindListAccessibility();

  ::SetTimer(m_hWnd, kLoadTimer, 1, nullptr);
  return TRUE;
}

void CKX_FWDlg::BuildImageList() {
  m_ImageList.Reset();
  m_ImageList.Reset(::ImageList_Create(kImageSize, kImageSize, ILC_COLOR32, 0, 4));
  if (!m_ImageList) return;
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (int image : kImages) {
    // Loaded at the icons' own size and drawn down to the list's image size.
    OwnedIcon icon(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(DeviceImageIconId(image)), IMAGE_ICON,
                                                   kIconResourceSize, kIconResourceSize, LR_DEFAULTCOLOR)));
    ::ImageList_AddIcon(m_ImageList.Get(), icon.Get());
  }
}

void CKX_FWDlg::InsertColumns() {
  for (int column = 0; column < kDeviceColumnCount; ++column)
    m_list.InsertColumn(column, kColumns[column].title, kColumns[column].width);
}

void CKX_FWDlg::BindListAccessibility() {
  m_listAccess.Bind(m_list.GetSafeHwnd(), MakeScannerTableSource(m_list.GetSafeHwnd(), kScannerListName));
}

// --- Workers -----------------------------------------------------------------------------

void CKX_FWDlg::PostRows(HWND window, WPARAM kind) {
  {
    std::lock_guard<std::mutex> lock(m_rowsMutex);
    m_latestRows = g_arrDevices.GetAll();  // one consistent copy: every row from one entry
  }
  PostFinishMessage(window, WM_ROWS_READY, kind);  // checked: a lost post is reported
}

void CKX_FWDlg::LoadDevicesThread(HWND window) {
  if (m_bBusy) return;
  std::lock_guard<std::mutex> pass(m_inventoryPass);
  if (m_bBusy || m_bClosing) return;
  // A failed pass still ends in rows: the table shows what the inventory holds.
  try {
    RefreshDevices(L"");  // the service windows list drivers only
  } catch (...) {
    ReportWindowFailure({L"main window: the load ended on an exception: " + CurrentExceptionText(), 0});
  }
  PostRows(window, kFillRows);
}

void CKX_FWDlg::DeviceChangeThread(HWND window) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
      if (!m_bDeviceChangePending || m_bClosing) {
        m_bDeviceChangeRunning = false;
        return;
      }
      m_bDeviceChangePending = false;
    }
    if (m_bBusy) continue;
    std::lock_guard<std::mutex> pass(m_inventoryPass);
    if (m_bBusy || m_bClosing) continue;
    // A failed pass must not end the loop: the flags above would then stay set for good.
    try {
      ProbeDrives();
      QueryDrivers();
    } catch (...) {
      ReportWindowFailure({L"main window: a device change ended on an exception: " + CurrentExceptionText(), 0});
    }
    PostRows(window, kRefreshRows);
  }
}

void CKX_FWDlg::UpdateThread(HWND window, int index) {
  const UpdateResult result = RunGuardedUpdate(L"main window", [&] {
    std::lock_guard<std::mutex> pass(m_inventoryPass);
    return RunUpdate(index);
  });
  // The window learns of the end from this message, or from its watch timer when it is lost.
  m_updateResult = result;
  PostUpdateFinished(window, result);
}

UpdateResult CKX_FWDlg::RunUpdate(int index) { return RunJournaledUpdate(kMainWindowMode, UpdatePath::kDriver, index); }

bool CKX_FWDlg::PostUpdateFinished(HWND window, UpdateResult result) {
  return PostFinishMessage(window, WM_UPDATE_FINISHED, result);
}

void CKX_FWDlg::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    m_bClosing = true;
  }
  // A worker may be deep in a driver call: the thread keeps answering its messages meanwhile.
  m_loadWorker.JoinPumping();
  m_deviceChangeWorker.JoinPumping();
  m_updateWorker.JoinPumping();
}

// --- The window's thread -----------------------------------------------------------------

void CKX_FWDlg::OnTimerLoad() {
  ::KillTimer(m_hWnd, kLoadTimer);
  if (m_bLoadStarted || m_bClosing) return;
  m_bLoadStarted = true;
  SetDlgItemText(IDC_STATUS_TEXT, L"Loading...");
  const HWND window = m_hWnd;
  m_loadWorker.Start([this, window] { LoadDevicesThread(window); });
}

void CKX_FWDlg::OnDeviceChange() {
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    if (m_bClosing) return;
    m_bDeviceChangePending = true;
    if (m_bDeviceChangeRunning) return;  // the running worker makes one more pass
    m_bDeviceChangeRunning = true;
  }
  // A previous worker has made its last pass; only its return is left to wait for. Device
  // changes that arrive meanwhile find the flag set and are served by the new worker.
  m_deviceChangeWorker.JoinPumping();
  const HWND window = m_hWnd;
  if (!m_deviceChangeWorker.Start([this, window] { DeviceChangeThread(window); })) {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    m_bDeviceChangeRunning = false;
  }
}

void CKX_FWDlg::OnRowsReady(WPARAM kind) {
  if (m_bClosing) return;
  std::vector<DEVICEINFO> devices;
  {
    std::lock_guard<std::mutex> lock(m_rowsMutex);
    devices = m_latestRows;
  }
  if (kind == kFillRows) {
    FillDeviceList(devices);
    SetDlgItemText(IDC_STATUS_TEXT, L"Load finish.");
  } else {
    RefreshDeviceRows(devices);
  }
  UpdateButtonState();
}

void CKX_FWDlg::FillDeviceList(const std::vector<DEVICEINFO>& devices) {
  for (const DEVICEINFO& device : devices) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), L"", ListImage(device));
    if (row < 0) continue;
    for (int column : kFillOrder) m_list.SetItemText(row, column, DeviceColumnText(device, column));
  }
  if (m_list.GetItemCount() > 0) {
    ::SetFocus(m_list.GetSafeHwnd());
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  }
}

void CKX_FWDlg::RefreshDeviceRows(const std::vector<DEVICEINFO>& devices) {
  const int rows = m_list.GetItemCount();
  for (int row = 0; row < rows && row < static_cast<int>(devices.size()); ++row) {
    const DEVICEINFO& device = devices[static_cast<size_t>(row)];
    m_list.SetItemImage(row, ListImage(device));
    for (int column : kRefreshColumns) m_list.SetItemText(row, column, DeviceColumnText(device, column));
  }
}

void CKX_FWDlg::UpdateButtonState() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (m_bBusy || row < 0) return;
  bool enable = false;
  try {
    enable = IsUpdateAvailable(g_arrDevices.GetAt(row));
  } catch (const CInvalidArgException&) {
    enable = false;
  }
  ::EnableWindow(GetDlgItem(IDC_UPDATE_FW), enable);
}

void CKX_FWDlg::OnUpdateFw() {
  // One update at a time: a click dispatched while one runs, or while its worker is being
  // joined, starts nothing.
  if (m_bBusy) return;
  const int index = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (index < 0) {
    // No row names a scanner: nothing to update, the window stays as it is.
    AfxMessageBox(kNoScannerSelected, MB_ICONWARNING);
    return;
  }
  m_bBusy = true;
  ::EnableWindow(GetDlgItem(IDC_UPDATE_FW), FALSE);
  const HWND window = m_hWnd;
  if (!m_updateWorker.Start([this, window, index] { UpdateThread(window, index); })) {
    // The same way out as an update that failed: journaled, the failure box, the end.
    ReportWindowFailure({L"main window: the update thread could not start", ::GetLastError()});
    OnUpdateFinished(kUpdateNotRun);
    return;
  }
  ::SetTimer(m_hWnd, kUpdateWatchTimer, kUpdateWatchMilliseconds, nullptr);
}

void CKX_FWDlg::OnUpdateWatchTimer() {
  if (!m_bBusy) {
    ::KillTimer(m_hWnd, kUpdateWatchTimer);
    return;
  }
  // Ended, yet its finish message has not come: it was lost (and reported by the worker).
  if (!m_updateWorker.IsRunning()) OnUpdateFinished(m_updateResult.load());
}

void CKX_FWDlg::OnUpdateFinished(UpdateResult result) {
  // Once per update, on this thread: a late duplicate (message after the watch) finds it done.
  if (!m_bBusy || m_bJoiningUpdate) return;
  ::KillTimer(m_hWnd, kUpdateWatchTimer);
  // It has posted its end: only its return is left. The busy state holds until it is joined.
  m_bJoiningUpdate = true;
  m_updateWorker.JoinPumping();
  m_bJoiningUpdate = false;
  m_bBusy = false;
  if (m_bClosing) return;  // the window is being torn down; the journal has the result
  if (result == kUpdateDone)
    AfxMessageBox(kUpdateSucceeded, MB_ICONWARNING);
  else
    AfxMessageBox(kUpdateFailed, MB_ICONERROR);
  // The tool ends after every update attempt: the window closes and the application returns.
  EndDialog(IDOK);
}

void CKX_FWDlg::OnOK() {
  if (!m_bBusy) EndDialog(IDOK);  // an update runs to its end; its result closes the window
}

void CKX_FWDlg::OnCancel() {
  if (!m_bBusy) EndDialog(IDCANCEL);
}

bool CKX_FWDlg::OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) {
  if (nID == IDC_UPDATE_FW && nNotifyCode == BN_CLICKED) {
    OnUpdateFw();
    return true;
  }
  return CDialog::OnCommand(nID, nNotifyCode, hControl);
}

bool CKX_FWDlg::OnPaintMinimised() {
  if (!::IsIconic(m_hWnd)) return false;
  const PaintScope paint(m_hWnd);
  HDC dc = paint.Dc();
  if (!dc) return true;
  ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, m_hIcon);
  return true;
}

INT_PTR CKX_FWDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = false;
  switch (message) {
    case WM_TIMER:
      if (wParam == kLoadTimer) OnTimerLoad();
      if (wParam == kUpdateWatchTimer) OnUpdateWatchTimer();
      return FALSE;  // default processing follows
    case WM_DEVICECHANGE:
      if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) OnDeviceChange();
      return FALSE;  // default processing follows
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != IDC_LIST || header->code != LVN_ITEMCHANGED) return FALSE;
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (change->uNewState == kSelectedAndFocused) UpdateButtonState();
      handled = true;
      ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_ROWS_READY:
      OnRowsReady(wParam);
      handled = true;
      return TRUE;
    case WM_UPDATE_FINISHED:
      OnUpdateFinished(static_cast<UpdateResult>(wParam));
      handled = true;
      return TRUE;
    case WM_SETCURSOR:
      if (!m_bBusy) return FALSE;
      ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));  // the update runs
      ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
      handled = true;
      return TRUE;
    case WM_PAINT:
      handled = OnPaintMinimised();
      return handled ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      handled = true;
      return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_DESTROY:
      StopWorkers();  // no worker outlives the window it posts to
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace fw
