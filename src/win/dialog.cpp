#include "win/dialog.h"

#include <exception>
#include <string>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "win/reflected_control.h"
#include "win/text_conversion.h"

namespace fw {
namespace {

std::wstring DialogFailureText(const CDialog* dialog, UINT message, const std::wstring& what) {
  wchar_t where[64];
  swprintf(where, 64, L"dialog %u ended on message 0x%04X: ", dialog->TemplateId(), message);
  return where + what;
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, HWND hWndParent) : m_nIDTemplate(nIDTemplate), m_hWndParent(hWndParent) {}

INT_PTR CDialog::DoModal() {
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), m_hWndParent,
                                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return result;
}

void CDialog::EndDialog(INT_PTR nResult) { ::EndDialog(m_hWnd, nResult); }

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
  // the journal keeps what was thrown.
  try {
    return self->Dispatch(message, wParam, lParam);
  } catch (const std::exception& failure) {
    JournalFailure(kJournalSourceWindow, DialogFailureText(self, message, CodePageToWide(CP_ACP, failure.what())), 0);
  } catch (...) {
    JournalFailure(kJournalSourceWindow, DialogFailureText(self, message, L"an exception of an unknown type"), 0);
  }
  ::EndDialog(hWnd, -1);
  return TRUE;
}

}  // namespace fw
