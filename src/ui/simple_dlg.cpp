#include "ui/simple_dlg.h"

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
#include "win/wait_cursor.h"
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
// While an update runs: notices a worker that ended without its finish message getting through.
constexpr UINT_PTR kUpdateWatchTimer = 1;
constexpr UINT kUpdateWatchMilliseconds = 1000;
constexpr int kButtons[] = {IDOK, IDC_REFRESH, IDC_UPDATE_FW};
}  // namespace

CSimpleDlg::CSimpleDlg() : CDialog(IDD_SIMPLE_DIALOG) {}

CSimpleDlg::~CSimpleDlg() { m_updateWorker.JoinPumping(); }

BOOL CSimpleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listDevices.Attach(GetDlgItem(IDC_LIST));
  BindListAccessibility();
  LoadCatalogueForWindows();
  // A text the catalogue lacks leaves what was there: the application's name, the template's captions.
  if (CWinApp* app = AfxGetApp()) app->SetAppName(CatalogueTextOr(L"IDS1", app->GetAppName()));
  SetWindowText(L"Quorvel Firmware Tool");
  SetDlgItemText(IDOK, CatalogueTextOr(L"IDS2", GetDlgItemText(IDOK)));
  SetDlgItemText(IDC_REFRESH, CatalogueTextOr(L"IDS3", GetDlgItemText(IDC_REFRESH)));
  SetDlgItemText(IDC_UPDATE_FW, CatalogueTextOr(L"IDS4", GetDlgItemText(IDC_UPDATE_FW)));
  Refresh();
  return TRUE;
}

void CSimpleDlg::Refresh() {
  CWaitCursor wait;
  m_listDevices.ResetContent();
  ClearDevices();
  RefreshDevices();
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const DEVICEINFO& device : g_arrDevices.GetAll()) {
    if (!IsListedInDeviceList(device)) continue;
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(DeviceListIconId(device)));
    m_listDevices.AddItem(DeviceListEntryText(device), icon, DeviceListSpokenText(device));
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
}

void CSimpleDlg::OnUpdateFw() {
  if (m_bBusy) return;
  const int selected = m_listDevices.GetCurSel();
  if (selected < 0) return;
  const std::wstring model = ModelFromLabel(m_listDevices.GetItemLabel(selected));
  const int index = FindDeviceByModel(g_arrDevices.GetAll(), model);
  if (AfxMessageBox(CatalogueTextOr(L"MSG1", kAskBeforeUpdate), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  if (index == -1) return;
  SetBusy(true);
  const HWND window = m_hWnd;
  if (!m_updateWorker.Start([this, window, index] { UpdateThread(window, index); })) {
    // The same way out as an update that failed: reported, the failure box, the end.
    ReportWindowFailure({L"device list window: the update thread could not start", ::GetLastError()});
    OnUpdateFinished(kUpdateNotRun);
    return;
  }
  ::SetTimer(m_hWnd, kUpdateWatchTimer, kUpdateWatchMilliseconds, nullptr);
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

void CSimpleDlg::OnUpdateWatchTimer() {
  if (!m_bBusy) {
    ::KillTimer(m_hWnd, kUpdateWatchTimer);
    return;
  }
  // Ended, yet its finish message has not come: it was lost (and reported by the worker).
  if (!m_updateWorker.IsRunning()) OnUpdateFinished(m_updateResult.load());
}

void CSimpleDlg::OnUpdateFinished(UpdateResult result) {
  if (!m_bBusy) return;  // once per update: a late duplicate finds it done
  ::KillTimer(m_hWnd, kUpdateWatchTimer);
  SetBusy(false);
  m_updateWorker.JoinPumping();  // it has posted its end: only its return is left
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
    if (!m_bBusy) Refresh();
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
      } else if (wParam == kUpdateWatchTimer) {
        OnUpdateWatchTimer();
      }
      return FALSE;  // default processing follows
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
    case WM_DESTROY:
      m_bClosing = true;
      m_updateWorker.JoinPumping();  // no worker outlives the window it posts to
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace fw
