#include "win/dialog.h"

#include <string>

#include "win/reflected_control.h"
#include "win/scheme_change.h"
#include "win/window_failure.h"

namespace fw {
namespace {

std::wstring DialogFailureText(const CDialog* dialog, UINT message, const std::wstring& what) {
  wchar_t where[64];
  swprintf(where, 64, L"dialog %u ended on message 0x%04X: ", dialog->TemplateId(), message);
  return where + what;
}

std::wstring NotCreatedText(const CDialog* dialog) {
  return L"dialog " + std::to_wstring(dialog->TemplateId()) + L" could not be created";
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, HWND hWndParent) : m_nIDTemplate(nIDTemplate), m_hWndParent(hWndParent) {}

INT_PTR CDialog::DoModal() {
  m_bEndedByException = false;
  ::SetLastError(0);
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), m_hWndParent,
                                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  const DWORD error = ::GetLastError();
  m_hWnd = nullptr;
  // A window ended by an exception has been reported already; any other -1 means it never came up.
  if (result == -1 && !m_bEndedByException) ReportWindowFailure({NotCreatedText(this), error});
  return result;
}

void CDialog::EndDialog(INT_PTR nResult) { ::EndDialog(m_hWnd, nResult); }

std::wstring CDialog::GetDlgItemText(int nID) const {
  const HWND control = GetDlgItem(nID);
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool CDialog::OnCommand(WORD nID, WORD, HWND) {
  if (nID == IDOK) {
    OnOK();
    return true;
  }
  if (nID == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

INT_PTR CDialog::OnMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return FALSE;
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    default: {
      // Owner drawing and colouring of a control that has an object of its own go to that object.
      INT_PTR reflected = 0;
      if (ReflectToControl(m_hWnd, message, wParam, lParam, reflected)) return reflected;
      PassOnSchemeChange(m_hWnd, message, wParam, lParam);  // then the window's own handling
      bool handled = false;
      const INT_PTR result = OnMessage(message, wParam, lParam, handled);
      return handled ? result : FALSE;
    }
  }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
    reinterpret_cast<CDialog*>(lParam)->m_hWnd = hWnd;
  }
  auto* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
  if (!self) return FALSE;
  // An unexpected failure inside a handler ends the window instead of unwinding through Windows;
  // the application's reporter keeps what was thrown.
  try {
    return self->Dispatch(message, wParam, lParam);
  } catch (...) {
    ReportWindowFailure({DialogFailureText(self, message, CurrentExceptionText()), 0});
  }
  self->m_bEndedByException = true;
  ::EndDialog(hWnd, -1);
  return TRUE;
}

}  // namespace fw
