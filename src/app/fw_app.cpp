#include "app/fw_app.h"

#include <commctrl.h>

#include "app/command_dispatch.h"
#include "ui/kx_fw_dlg.h"

namespace fw {

namespace {
constexpr wchar_t kInstanceGuardName[] = L"FW_TOOL";
constexpr wchar_t kApplicationName[] = L"Quorvel Firmware Tool";
}  // namespace

CKX_FWApp::CKX_FWApp() = default;
CKX_FWApp::~CKX_FWApp() = default;

BOOL CKX_FWApp::InitInstance() {
  m_hInstanceGuard.Reset(::CreateMutexW(nullptr, FALSE, kInstanceGuardName));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;  // a second instance ends silently

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  // The caption of every standard message box from here on.
  SetAppName(kApplicationName);

  if (RunCommandLineMode(*this)) return FALSE;

  CKX_FWDlg mainWindow;
  mainWindow.DoModal();
  return FALSE;
}

}  // namespace fw
