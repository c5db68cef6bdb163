// A progress control that draws itself: a plain bar up to the position, or the wait animation, a
// dark streak with a tail fading to white that sweeps from left to right again and again.
// Attached to an existing progress control of a dialog by subclassing it. Drawing is double
// buffered and the background is never erased, so the 10-millisecond animation does not flicker.
#pragma once
#include <windows.h>

#include <string>

#include "ui/progress_segments.h"
#include "win/handles.h"

namespace fw {

constexpr int HPS_BAR = kHpsBar;
constexpr int HPS_WAIT = kHpsWait;

class CHcpProgressCtrl {
 public:
  CHcpProgressCtrl();
  ~CHcpProgressCtrl();
  CHcpProgressCtrl(const CHcpProgressCtrl&) = delete;
  CHcpProgressCtrl& operator=(const CHcpProgressCtrl&) = delete;

  // Takes over the drawing of control `id` of `dialog`; false when there is no such control.
  bool SubclassDlgItem(int id, HWND dialog);
  // Gives the control back its own drawing (also done when the control is destroyed).
  void UnsubclassWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }

  void SetRange(int nMin, int nMax);
  // The previous position, or -1 when the control has no window. Redraws at once when the
  // position's pixel column changed.
  int SetPosition(int nPos);
  int GetPosition() const { return m_nPos; }
  // Style and colour changes of a bar that has a window redraw it.
  void SetStyle(int nStyle);
  void SetBarColour(COLORREF crBar);
  void SetCaption(const std::wstring& caption) { m_strCaption = caption; }

  // Draws the whole control, `client` sized, into `dc` (the paint handler's off-screen bitmap).
  void Draw(HDC dc, const RECT& client);

  // In the order the control keeps them.
  DWORD m_wLangId;           // a Japanese system (1041) draws the text in the default font
  BOOL m_bShowPercent = TRUE;
  std::wstring m_strFontFace = L"MS Sans Serif";
  GdiObject m_font;
  LOGFONTW m_logFont{};
  COLORREF m_crBar;
  COLORREF m_crText;
  std::wstring m_strText;
  std::wstring m_strCaption;
  BOOL m_bShowText = TRUE;
  int m_nMin = 0, m_nMax = 0;
  int m_nPos = 0;
  int m_nLastPixel = -1;
  int m_nStyle = HPS_BAR;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
  void OnPaint();
  void Invalidate();

  HWND m_hWnd = nullptr;
};

}  // namespace fw
