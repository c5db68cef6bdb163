// A thin wrapper over a list box control of a dialog.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

// Holds a borrowed window handle and no copy of the list's state: nothing here creates or destroys
// the control.
class CListBox {
 public:
  CListBox() = default;
  explicit CListBox(HWND hWnd) : m_hWnd(hWnd) {}
  void Attach(HWND hWnd) { m_hWnd = hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  int AddString(const std::wstring& text) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())); }
  int GetCount() const { return Send(LB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return Send(LB_GETCURSEL, 0, 0); }
  int SetCurSel(int index) { return Send(LB_SETCURSEL, index, 0); }
  // Does not go through Send: item data is pointer-sized, and in a 64-bit build the cast to int
  // would keep only its low 32 bits.
  LRESULT GetItemData(int index) const { return ::SendMessageW(m_hWnd, LB_GETITEMDATA, index, 0); }
  int SetItemData(int index, LRESULT data) { return Send(LB_SETITEMDATA, index, data); }
  void ResetContent() { Send(LB_RESETCONTENT, 0, 0); }

 private:
  // The cast keeps LB_ERR (-1) and LB_ERRSPACE (-2) negative for the callers.
  int Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
  }
  HWND m_hWnd = nullptr;
};

}  // namespace fw
