// A progress control that draws itself: a plain bar up to the position, or the wait animation, a
// dark streak with a tail fading to white that sweeps from left to right again and again.
// Attached to an existing progress control of a dialog by subclassing it. Drawing is double
// buffered and the background is never erased, so the 10-millisecond animation does not flicker.
// Its colours follow the system's scheme (ui/drawn_colours.h), and an accessibility client reads
// it as a progress bar with its name and its percentage.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/drawn_colours.h"
#include "ui/progress_segments.h"
#include "win/accessible_object.h"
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

  // Takes over the drawing of control `id` of `dialog`; false when there is no such control or
  // another object draws it already.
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
  // What an accessibility client reads as the bar's name (the caption when empty).
  void SetAccessibleName(const std::wstring& name) { m_strAccessibleName = name; }
  // The percentage an accessibility client reads: the position within the range, 0 to 100.
  int AccessiblePercent() const;

  // Draws the whole control, `client` sized, into `dc` (the paint handler's off-screen bitmap).
  void Draw(HDC dc, const RECT& client);

  // In the order the control keeps them.
  DWORD m_wLangId;  // a Japanese system (1041) draws the text in the default font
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
  // The control's procedure while it is ours; the object is in the control's GWLP_USERDATA. A
  // procedure of our own rather than the common controls' subclass chain, which looks its data up
  // in a window property at every message: under Wine a request to the window server, several
  // times for each of the animation's hundred paints a second.
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  // The scheme's colours, read again when the scheme changes while the bar is shown.
  void ReadScheme();
  void Invalidate();
  // The off-screen picture, made once for the control's size and kept from paint to paint: the
  // animation paints a hundred times a second.
  bool PrepareBuffer(HDC screen, const RECT& client);
  void ReleaseBuffer();

  HWND m_hWnd = nullptr;
  WNDPROC m_previousProc = nullptr;  // the control's own procedure, called for what we leave to it
  // Declared in the order they are made, so they go in reverse: the bitmap is put out of the DC,
  // the DC deleted, then the bitmap.
  GdiObject m_bufferBitmap;
  MemoryDc m_bufferDc;
  std::optional<SelectionScope> m_bufferSelection;
  SIZE m_bufferSize{};

  DrawnScheme m_scheme;
  std::wstring m_strAccessibleName;
  int m_nLastPercentStep = -1;  // the value's tens last told to accessibility clients
  std::shared_ptr<AccessibleSource> m_accessible;
};

}  // namespace fw
