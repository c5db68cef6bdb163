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
// The workers' watches (win/window_worker.h).
constexpr UINT_PTR kUpdateWatchTimer = 1;
constexpr UINT_PTR kLoadWatchTimer = 2;
constexpr UINT_PTR kDeviceChangeWatchTimer = 3;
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
    : CDialog(IDD_KX_FW_DIALOG),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_loadWorker(kLoadWatchTimer),
      m_deviceChangeWorker(kDeviceChangeWatchTimer),
      m_updateWorker(kUpdateWatchTimer) {}

// The window ends only once its workers have replied (EndWhenWorkersReplied), so they have
// ended here, unless a handler's exception ended the window: they are then waited for while
// what they use still exists.
CKX_FWDlg::~CKX_FWDlg() {
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    m_bClosing = true;
  }
  m_loadWorker.JoinAtTeardown();
  m_deviceChangeWorker.JoinAtTeardown();
  m_updateWorker.JoinAtTeardown();
}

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
  {
    std::lock_guard<std::mutex> pass(m_inventoryPass);
    // A failed pass still ends in rows: the table shows what the inventory holds.
    if (!m_bBusy && !m_bClosing) {
      try {
        RefreshDevices(L"");  // the service windows list drivers only
      } catch (...) {
        ReportWindowFailure({L"main window: the load ended on an exception: " + CurrentExceptionText(), 0});
      }
    }
  }
  PostRows(window, kFillRows);  // the load's reply, also when it had nothing to do
}

void CKX_FWDlg::DeviceChangeThread(HWND window) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
      if (!m_bDeviceChangePending || m_bClosing) break;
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
  // A change that comes after the last look above finds the step still open and is served by
  // the window, which starts a new worker for it.
  PostFinishMessage(window, WM_DEVICE_CHANGES_SERVED, 0);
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

// --- The window's thread -----------------------------------------------------------------

void CKX_FWDlg::OnTimerLoad() {
  ::KillTimer(m_hWnd, kLoadTimer);
  if (m_bLoadStarted || m_bClosing) return;
  m_bLoadStarted = true;
  SetDlgItemText(IDC_STATUS_TEXT, L"Loading...");
  const HWND window = m_hWnd;
  const StepFailure failure = m_loadWorker.Start(window, [this, window] { LoadDevicesThread(window); });
  // The table then stays empty; device changes still fill in what they find.
  if (failure.Failed()) ReportWindowFailure(failure.Within(L"main window: the load thread could not start: "));
}

void CKX_FWDlg::OnDeviceChange() {
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    if (m_bClosing) return;
    m_bDeviceChangePending = true;
  }
  // A running worker makes one more pass; one that has ended is followed by a new worker
  // once its reply has been handled.
  if (!m_deviceChangeWorker.Pending()) StartDeviceChangeWorker();
}

void CKX_FWDlg::StartDeviceChangeWorker() {
  const HWND window = m_hWnd;
  const StepFailure failure = m_deviceChangeWorker.Start(window, [this, window] { DeviceChangeThread(window); });
  if (failure.Failed()) ReportWindowFailure(failure.Within(L"main window: the device-change thread could not start: "));
}

void CKX_FWDlg::OnDeviceChangesServed() {
  if (!m_deviceChangeWorker.Take()) return;
  if (m_bClosing) {
    EndWhenWorkersReplied();
    return;
  }
  bool pending = false;
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    pending = m_bDeviceChangePending;
  }
  if (pending) StartDeviceChangeWorker();
}

void CKX_FWDlg::OnLoadEnded() {
  if (!m_loadWorker.Take()) return;
  if (m_bClosing) {
    EndWhenWorkersReplied();
    return;
  }
  OnRowsReady(kFillRows);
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
  const StepFailure failure = m_updateWorker.Start(window, [this, window, index] { UpdateThread(window, index); });
  if (failure.Failed()) {
    // The same way out as an update that failed: journaled with its cause, the failure box, the end.
    ReportWindowFailure(failure.Within(L"main window: the update thread could not start: "));
    ShowUpdateResult(kUpdateNotRun);
  }
}

void CKX_FWDlg::OnUpdateFinished(UpdateResult result) {
  // Once per update, on this thread: a late duplicate (message after the watch) finds it done,
  // and until its thread has returned the busy state holds (the watch comes back for it).
  if (!m_bBusy || !m_updateWorker.Take()) return;
  ShowUpdateResult(result);
}

void CKX_FWDlg::ShowUpdateResult(UpdateResult result) {
  m_bBusy = false;
  if (m_bClosing) {
    EndWhenWorkersReplied();  // the journal has the result
    return;
  }
  if (result == kUpdateDone)
    AfxMessageBox(kUpdateSucceeded, MB_ICONWARNING);
  else
    AfxMessageBox(kUpdateFailed, MB_ICONERROR);
  // The tool ends after every update attempt: the window closes and the application returns.
  EndDialog(IDOK);
}

void CKX_FWDlg::OnOK() {
  if (!m_bBusy) RequestClose(IDOK);  // an update runs to its end; its result closes the window
}

void CKX_FWDlg::OnCancel() {
  if (!m_bBusy) RequestClose(IDCANCEL);
}

void CKX_FWDlg::RequestClose(INT_PTR result) {
  if (m_bClosing) return;  // the first choice holds
  {
    std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
    m_bClosing = true;  // workers make no further pass
  }
  m_nCloseResult = result;
  EndWhenWorkersReplied();
}

// A worker may be deep in a driver call: the window stays and answers (its own loop serves
// the keyboard too) until the worker has replied, rather than cut the call short or go while
// the worker still posts to it.
void CKX_FWDlg::EndWhenWorkersReplied() {
  if (m_loadWorker.Pending() || m_deviceChangeWorker.Pending() || m_updateWorker.Pending()) return;
  EndDialog(m_nCloseResult);
}

void CKX_FWDlg::OnTimer(WPARAM timer) {
  if (timer == kLoadTimer) OnTimerLoad();
  // A worker that ended without its reply getting through (it was reported), or whose thread
  // was still returning when the reply came.
  if (m_updateWorker.OnWatchTimer(timer)) OnUpdateFinished(m_updateResult.load());
  if (m_loadWorker.OnWatchTimer(timer)) OnLoadEnded();
  if (m_deviceChangeWorker.OnWatchTimer(timer)) OnDeviceChangesServed();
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
      OnTimer(wParam);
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
      if (wParam == kFillRows)
        OnLoadEnded();
      else
        OnRowsReady(wParam);
      handled = true;
      return TRUE;
    case WM_DEVICE_CHANGES_SERVED:
      OnDeviceChangesServed();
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
    case WM_DESTROY: {
      // Only a window ended otherwise (a handler's exception) still has workers here; they
      // make no further pass and are waited for as the window object goes.
      std::lock_guard<std::mutex> lock(m_deviceChangeMutex);
      m_bClosing = true;
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace fw
