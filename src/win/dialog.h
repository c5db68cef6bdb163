// A modal dialog on a resource template: the small base the tool's windows derive from.
// `this` travels through DialogBoxParamW into the window's user data; the static procedure
// forwards to the virtual handlers, and no exception crosses the callback: it ends the window
// with -1 and goes to the application's failure reporter (win/window_failure.h), as does a
// window that could not be created.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

class CDialog {
 public:
  explicit CDialog(UINT nIDTemplate, HWND hWndParent = nullptr);
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the window modally; returns the EndDialog value, or -1 (reported) when it could not be
  // created or a handler threw. -1 is never a choice of the user: do not take it for Cancel.
  INT_PTR DoModal();
  UINT TemplateId() const { return m_nIDTemplate; }
  void EndDialog(INT_PTR nResult);

  HWND GetSafeHwnd() const { return m_hWnd; }
  HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
  void SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }
  void SetDlgItemText(int nID, const std::wstring& text) { ::SetDlgItemTextW(m_hWnd, nID, text.c_str()); }
  std::wstring GetDlgItemText(int nID) const;

 protected:
  // Return TRUE to let the system give the focus to the first control.
  virtual BOOL OnInitDialog() { return TRUE; }
  // A WM_COMMAND; returns true when handled. The default sends OK and Cancel to OnOK and OnCancel.
  virtual bool OnCommand(WORD nID, WORD nNotifyCode, HWND hControl);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Any other message; set `handled` and return the dialog procedure's result.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  HWND m_hWnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_nIDTemplate;
  HWND m_hWndParent;
  bool m_bEndedByException = false;
};

}  // namespace fw
