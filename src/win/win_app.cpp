/*
 * Keeps a process-wide pointer to the application object, set by its constructor, from which
 * message boxes take their caption.
 */
#include "win/win_app.h"

namespace fw {
namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() { g_pApp = this; }
CWinApp::~CWinApp() {
  // Leaves the pointer alone if a later object has replaced this one.
  if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* AfxGetApp() { return g_pApp; }

int AfxMessageBox(const std::wstring& text, UINT type) {
  if ((type & MB_ICONMASK) == 0 && (type & MB_TYPEMASK) == MB_OK) type |= MB_ICONEXCLAMATION;
  const std::wstring caption = g_pApp ? g_pApp->GetAppName() : std::wstring();
  return ::MessageBoxW(::GetActiveWindow(), text.c_str(), caption.c_str(), type);
}

}  // namespace fw
