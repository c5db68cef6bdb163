#include "ui/simple_dlg.h"

#include <vector>

#include "catalogue/catalogue.h"
#include "discovery/device_info.h"
#include "discovery/refresh.h"
#include "ui/device_rows.h"
#include "ui/guarded_update.h"
#include "ui/list_accessibility.h"
#include "ui/resources/resource.h"
#include "ui/spoken_rows.h"
#include "update/journaled_update.h"
#include "win/finish_message.h"
#include "win/win_app.h"
#include "win/window_failure.h"

namespace fw {

const wchar_t CSimpleDlg::kAskBeforeUpdate[] =
    L"Update the firmware of the selected scanner?\nDo not disconnect the scanner until the update has ended.";
const wchar_t CSimpleDlg::kUpdateSucceeded[] = L"Firmware update completed!";
const wchar_t CSimpleDlg::kUpdateFailed[] = L"Firmware update failed!";
const wchar_t CSimpleDlg::kNoScannerListed[] = L"No scanner found. Connect the scanner and press Refresh.";

namespace {
constexpr UINT_PTR kEmptyListTimer = 0;
constexpr UINT kEmptyListDelayMs = 1000;
// The workers' watches (win/window_worker.h).
constexpr UINT_PTR kUpdateWatchTimer = 1;
constexpr UINT_PTR kRefreshWatchTimer = 2;
constexpr int kButtons[] = {IDOK, IDC_REFRESH, IDC_UPDATE_FW};
}  // namespace

CSimpleDlg::CSimpleDlg()
    : CDialog(IDD_SIMPLE_DIALOG), m_updateWorker(kUpdateWatchTimer), m_refreshWorker(kRefreshWatchTimer) {}

// The window refuses to close while a worker's step is open, so they have ended here, unless a
// handler's exception ended the window: they are then waited for while what they use exists.
CSimpleDlg::~CSimpleDlg() {
  m_refreshWorker.JoinAtTeardown();
  m_updateWorker.JoinAtTeardown();
}

BOOL CSimpleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listDevices.Attach(GetDlgItem(IDC_LIST));
  BindListAccessibility();
  LoadCatalogue();
  // A text the catalogue lacks leaves what was there: the application's name, the template's captions.
  if (CWinApp* app = AfxGetApp()) app->SetAppName(CatalogueTextOr(L"IDS1", app->GetAppName()));
  SetWindowText(L"Quorvel Firmware Tool");
  SetDlgItemText(IDOK, CatalogueTextOr(L"IDS2", GetDlgItemText(IDOK)));
  SetDlgItemText(IDC_REFRESH, CatalogueTextOr(L"IDS3", GetDlgItemText(IDC_REFRESH)));
  SetDlgItemText(IDC_UPDATE_FW, CatalogueTextOr(L"IDS4", GetDlgItemText(IDC_UPDATE_FW)));
  Refresh();
  return TRUE;
}

// Drivers may take long or hang: the window keeps answering while a worker asks them.
void CSimpleDlg::Refresh() {
  if (m_bBusy) return;
  m_listDevices.ResetContent();
  m_bRefreshing = true;
  SetBusy(true);
  const HWND window = m_hWnd;
  const StepFailure failure = m_refreshWorker.Start(window, [this, window] { RefreshThread(window); });
  if (failure.Failed()) {
    ReportWindowFailure(failure.Within(L"device list window: the refresh thread could not start: "));
    ShowRefreshResult();  // lists what the inventory holds
  }
}

void CSimpleDlg::RefreshThread(HWND window) {
  // A failed pass still ends in a list: it shows what the inventory holds.
  try {
    ClearDevices();
    RefreshDevices(L"");  // the service windows list drivers only
  } catch (...) {
    ReportWindowFailure({L"device list window: the refresh ended on an exception: " + CurrentExceptionText(), 0});
  }
  PostFinishMessage(window, WM_REFRESH_FINISHED, 0);
}

void CSimpleDlg::OnRefreshFinished() {
  // Once per refresh: a late duplicate finds it done, and until its thread has returned the
  // busy state holds (the watch comes back for it).
  if (!m_bRefreshing || !m_refreshWorker.Take()) return;
  ShowRefreshResult();
}

void CSimpleDlg::ShowRefreshResult() {
  m_bRefreshing = false;
  if (m_bClosing) return;
  FillList();
  SetBusy(false);
}

void CSimpleDlg::FillList() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  for (size_t index = 0; index < devices.size(); ++index) {
    const DEVICEINFO& device = devices[index];
    if (!IsListedInDeviceList(device)) continue;
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(DeviceListIconId(device)));
    m_listDevices.AddItem(DeviceListEntryText(device), icon, static_cast<int>(index), DeviceListSpokenText(device));
  }
  if (m_listDevices.GetCount() > 0)
    m_listDevices.SetCurSel(0);
  else
    ::SetTimer(m_hWnd, kEmptyListTimer, kEmptyListDelayMs, nullptr);
}

void CSimpleDlg::BindListAccessibility() {
  const HWND list = m_listDevices.GetSafeHwnd();
  m_listAccess.Bind(
      list, MakeListBoxSource(list, kScannerListName, [this](int row) { return m_listDevices.GetSpokenText(row); }));
}

void CSimpleDlg::SetBusy(bool busy) {
  m_bBusy = busy;
  for (int id : kButtons) ::EnableWindow(GetDlgItem(id), busy ? FALSE : TRUE);
  if (busy) ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));  // at once; WM_SETCURSOR keeps it
}

void CSimpleDlg::OnUpdateFw() {
  if (m_bBusy) return;
  const int selected = m_listDevices.GetCurSel();
  if (selected < 0) return;
  const int index = m_listDevices.GetItemDeviceIndex(selected);
  if (index < 0) return;
  if (AfxMessageBox(CatalogueTextOr(L"MSG1", kAskBeforeUpdate), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  if (m_bBusy) return;  // something started while the question was open
  SetBusy(true);
  const HWND window = m_hWnd;
  const StepFailure failure = m_updateWorker.Start(window, [this, window, index] { UpdateThread(window, index); });
  if (failure.Failed()) {
    // The same way out as an update that failed: reported with its cause, the failure box, the end.
    ReportWindowFailure(failure.Within(L"device list window: the update thread could not start: "));
    ShowUpdateResult(kUpdateNotRun);
  }
}

void CSimpleDlg::UpdateThread(HWND window, int index) {
  const UpdateResult result = RunGuardedUpdate(L"device list window", [&] { return RunUpdate(index); });
  m_updateResult = result;
  PostUpdateFinished(window, result);
}

UpdateResult CSimpleDlg::RunUpdate(int index) {
  return RunJournaledUpdate(kDeviceListMode, UpdatePath::kDriver, index);
}

bool CSimpleDlg::PostUpdateFinished(HWND window, UpdateResult result) {
  return PostFinishMessage(window, WM_UPDATE_FINISHED, result);
}

void CSimpleDlg::OnUpdateFinished(UpdateResult result) {
  // Once per update: a late duplicate finds it done, and until its thread has returned the
  // busy state holds (the watch comes back for it).
  if (!m_bBusy || m_bRefreshing || !m_updateWorker.Take()) return;
  ShowUpdateResult(result);
}

void CSimpleDlg::ShowUpdateResult(UpdateResult result) {
  SetBusy(false);
  if (m_bClosing) return;
  AfxMessageBox(
      result == kUpdateDone ? CatalogueTextOr(L"MSG2", kUpdateSucceeded) : CatalogueTextOr(L"MSG3", kUpdateFailed),
      MB_ICONWARNING);
  ClearDevices();
  EndDialog(IDOK);
}

void CSimpleDlg::OnOK() {
  if (!m_bBusy) EndDialog(IDOK);  // an update runs to its end; its result closes the window
}

void CSimpleDlg::OnCancel() {
  if (!m_bBusy) EndDialog(IDCANCEL);
}

bool CSimpleDlg::OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) {
  if (nNotifyCode == BN_CLICKED && nID == IDC_REFRESH) {
    Refresh();  // refused while busy
    return true;
  }
  if (nNotifyCode == BN_CLICKED && nID == IDC_UPDATE_FW) {
    OnUpdateFw();
    return true;
  }
  return CDialog::OnCommand(nID, nNotifyCode, hControl);
}

INT_PTR CSimpleDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  switch (message) {
    case WM_TIMER:
      if (wParam == kEmptyListTimer) {
        ::KillTimer(m_hWnd, kEmptyListTimer);
        AfxMessageBox(CatalogueTextOr(L"MSG4", kNoScannerListed), MB_ICONWARNING);
      } else if (m_updateWorker.OnWatchTimer(wParam)) {
        // Ended without its reply getting through (reported by the worker), or its thread was
        // still returning when the reply came.
        OnUpdateFinished(m_updateResult.load());
      } else if (m_refreshWorker.OnWatchTimer(wParam)) {
        OnRefreshFinished();
      }
      return FALSE;  // default processing follows
    case WM_UPDATE_FINISHED:
      OnUpdateFinished(static_cast<UpdateResult>(wParam));
      handled = true;
      return TRUE;
    case WM_REFRESH_FINISHED:
      OnRefreshFinished();
      handled = true;
      return TRUE;
    case WM_SETCURSOR:
      if (!m_bBusy) return FALSE;
      ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));  // an update or a refresh runs
      ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
      handled = true;
      return TRUE;
    case WM_DESTROY:
      m_bClosing = true;  // a step still open (the window ended by an exception) shows nothing
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace fw
