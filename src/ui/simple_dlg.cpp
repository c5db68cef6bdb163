#include "ui/simple_dlg.h"

#include "catalogue/catalogue.h"
#include "discovery/device_info.h"
#include "discovery/refresh.h"
#include "ui/device_rows.h"
#include "ui/resources/resource.h"
#include "update/journaled_update.h"
#include "win/wait_cursor.h"
#include "win/win_app.h"

namespace fw {

namespace {
constexpr UINT_PTR kEmptyListTimer = 0;
constexpr UINT kEmptyListDelayMs = 1000;
}  // namespace

CSimpleDlg::CSimpleDlg() : CDialog(IDD_SIMPLE_DIALOG) {}

BOOL CSimpleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listDevices.Attach(GetDlgItem(IDC_LIST));
  LoadCatalogueForWindows();
  if (CWinApp* app = AfxGetApp()) app->SetAppName(GetCatalogueText(L"IDS1"));
  SetWindowText(L"Quorvel Firmware Tool");
  SetDlgItemText(IDOK, GetCatalogueText(L"IDS2"));
  SetDlgItemText(IDC_REFRESH, GetCatalogueText(L"IDS3"));
  SetDlgItemText(IDC_UPDATE_FW, GetCatalogueText(L"IDS4"));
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
    m_listDevices.AddItem(DeviceListEntryText(device), icon);
  }
  if (m_listDevices.GetCount() > 0)
    m_listDevices.SetCurSel(0);
  else
    ::SetTimer(m_hWnd, kEmptyListTimer, kEmptyListDelayMs, nullptr);
}

void CSimpleDlg::OnUpdateFw() {
  const int selected = m_listDevices.GetCurSel();
  if (selected < 0) return;
  const std::wstring model = ModelFromLabel(m_listDevices.GetItemLabel(selected));
  const int index = FindDeviceByModel(g_arrDevices.GetAll(), model);
  if (AfxMessageBox(GetCatalogueText(L"MSG1"), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  if (index == -1) return;
  UpdateResult result = kUpdateNotRun;
  {
    CWaitCursor wait;
    try {
      result = RunJournaledUpdate(kDeviceListMode, UpdatePath::kDriver, index);
    } catch (const CInvalidArgException&) {
      result = kUpdateNotRun;  // the entry is gone: reported as a failed update
    }
  }
  AfxMessageBox(GetCatalogueText(result == kUpdateDone ? L"MSG2" : L"MSG3"), MB_ICONWARNING);
  ClearDevices();
  EndDialog(IDOK);
}

bool CSimpleDlg::OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) {
  if (nNotifyCode == BN_CLICKED && nID == IDC_REFRESH) {
    Refresh();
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
  if (message == WM_TIMER && wParam == kEmptyListTimer) {
    ::KillTimer(m_hWnd, kEmptyListTimer);
    AfxMessageBox(GetCatalogueText(L"MSG4"), MB_ICONWARNING);
  }
  return FALSE;
}

}  // namespace fw
