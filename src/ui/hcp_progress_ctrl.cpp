#include "ui/hcp_progress_ctrl.h"

#include <commctrl.h>
#include <oleacc.h>

#include <cwchar>
#include <algorithm>
#include <optional>

#include "ui/system_scheme.h"
#include "win/paint_scope.h"

namespace fw {

namespace {
COLORREF ToColorRef(std::uint32_t colour) { return static_cast<COLORREF>(colour); }

// A solid rectangle without a brush object, as the plain fill of a memory bitmap wants it.
void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
  // Callers may pass an empty width or height, as Draw3dFrame does for a control one pixel wide.
  if (cx <= 0 || cy <= 0) return;
  ::SetBkColor(dc, colour);
  const RECT rect{x, y, x + cx, y + cy};
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// A one-pixel 3-D frame: top and left in one colour, bottom and right in the other.
void Draw3dFrame(HDC dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
  const int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  // Top and left stop one pixel short while the other two run the full length, so the top right
  // and bottom left corners take bottomRight. In a frame 100 wide the top strip covers x 0 to 98.
  FillSolid(dc, x, y, cx - 1, 1, topLeft);
  FillSolid(dc, x, y, 1, cy - 1, topLeft);
  FillSolid(dc, x + cx - 1, y, 1, cy, bottomRight);
  FillSolid(dc, x, y + cy - 1, cx, 1, bottomRight);
}

// The bar as an accessibility client reads it.
class ProgressSource final : public AccessibleSource {
 public:
  explicit ProgressSource(const CHcpProgressCtrl& bar, const std::wstring& name) : m_bar(bar), m_name(name) {}
  std::wstring Name() const override { return m_name.empty() ? m_bar.m_strCaption : m_name; }
  long Role() const override { return ROLE_SYSTEM_PROGRESSBAR; }
  std::wstring Value() const override { return std::to_wstring(m_bar.AccessiblePercent()) + L"%"; }

 private:
  const CHcpProgressCtrl& m_bar;
  // A reference, so a name set after SubclassDlgItem is read without a new source. It points into
  // the control object, which therefore has to outlive any reading through this source.
  const std::wstring& m_name;
};

}  // namespace

CHcpProgressCtrl::CHcpProgressCtrl()
    : m_wLangId(::GetSystemDefaultLangID()),
      m_crBar(::GetSysColor(COLOR_ACTIVECAPTION)),
      m_crText(::GetSysColor(COLOR_WINDOWTEXT)) {
  // m_logFont starts zeroed and the last place is left alone, so a face name that is too long is
  // cut and still ends in a null.
  std::wcsncpy(m_logFont.lfFaceName, m_strFontFace.c_str(), LF_FACESIZE - 1);
  m_font.Reset(::CreateFontIndirectW(&m_logFont));
  ReadScheme();
}

CHcpProgressCtrl::~CHcpProgressCtrl() { UnsubclassWindow(); }

bool CHcpProgressCtrl::SubclassDlgItem(int id, HWND dialog) {
  UnsubclassWindow();
  HWND control = ::GetDlgItem(dialog, id);
  // A nonzero GWLP_USERDATA counts as another owner. Ours is written before the procedure is
  // exchanged, because WindowProc treats a control without it as not its own.
  if (!control || ::GetWindowLongPtrW(control, GWLP_USERDATA) != 0) return false;
  ::SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHcpProgressCtrl::WindowProc)));
  if (!m_previousProc) {
    ::SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    return false;
  }
  m_hWnd = control;
  m_nLastPixel = -1;
  ReadScheme();
  m_accessible = std::make_shared<ProgressSource>(*this, m_strAccessibleName);
  return true;
}

void CHcpProgressCtrl::UnsubclassWindow() {
  ReleaseBuffer();
  m_accessible.reset();  // a client still holding the bar's object now gets "not connected"
  if (!m_hWnd) return;
  ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
  ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
}

void CHcpProgressCtrl::SetRange(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = nMax;
  // The same position may now fall on another column, so the remembered one is dropped and the
  // next SetPosition redraws. The range change itself paints nothing.
  m_nLastPixel = -1;
}

int CHcpProgressCtrl::SetPosition(int nPos) {
  if (!m_hWnd) return -1;
  const int previous = m_nPos;
  m_nPos = WrapPosition(m_nStyle, nPos, m_nMax);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int pixel = PixelOffset(m_nPos, m_nMin, m_nMax, client.right - client.left);
  if (pixel != m_nLastPixel) {
    m_nLastPixel = pixel;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  // A screen reader hears of the value in steps of ten: the wait animation moves a hundred
  // times a second.
  const int step = AccessiblePercent() / 10;
  // 37 and 39 percent are both step 3 and stay silent; 40 is step 4 and is announced, as is the
  // fall back to 0 when the animation wraps.
  if (step != m_nLastPercentStep) {
    m_nLastPercentStep = step;
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
  }
  return previous;
}

int CHcpProgressCtrl::AccessiblePercent() const { return std::clamp(PlainBarPercent(m_nPos, m_nMin, m_nMax), 0, 100); }

void CHcpProgressCtrl::ReadScheme() {
  m_scheme = CurrentDrawnScheme();
  // The text colour is replaced by the scheme's at each reading, so a value put into m_crText
  // lasts only until the next one.
  m_crText = ProgressBarLook(m_scheme, m_crBar).text;
}

void CHcpProgressCtrl::SetStyle(int nStyle) {
  m_nStyle = nStyle;
  Invalidate();
}

void CHcpProgressCtrl::SetBarColour(COLORREF crBar) {
  m_crBar = crBar;
  Invalidate();
}

void CHcpProgressCtrl::Invalidate() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CHcpProgressCtrl::Draw(HDC dc, const RECT& client) {
  const int width = client.right - client.left, height = client.bottom - client.top;
  const BarLook look = ProgressBarLook(m_scheme, m_crBar);
  FillSolid(dc, client.left, client.top, width, height, ToColorRef(look.ground));

  if (m_nStyle == HPS_WAIT) {
    // Without the fade each segment takes the bar colour, which makes the streak one solid block.
    for (const BarSegment& segment : WaitSegments(m_nPos, m_nMin, m_nMax, width, look.bar))
      FillSolid(dc, client.left + segment.left, client.top, segment.right - segment.left, height,
                ToColorRef(look.fadingStreak ? segment.colour : look.bar));
  } else if (m_nStyle == HPS_BAR) {
    FillSolid(dc, client.left, client.top, PlainBarEnd(m_nPos, m_nMin, m_nMax, width), height, look.bar);
  }

  if (m_bShowText && !m_strCaption.empty()) {
    m_strText = m_strCaption;
    if (m_nStyle == HPS_BAR && m_bShowPercent) {
      wchar_t percent[32];
      std::swprintf(percent, 32, L" %d%%", PlainBarPercent(m_nPos, m_nMin, m_nMax));
      m_strText += percent;
    }
  }
  // An empty text draws nothing; the wait window's bar has none, and skipping the font selection
  // spares each of its hundred paints a second the font set-up of the display driver.
  if (m_bShowText && !m_strText.empty()) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_crText);
    // A Japanese system keeps the device context's default font.
    std::optional<SelectionScope> font;
    if (m_wLangId != 1041) font.emplace(dc, m_font.Get());
    RECT rect = client;
    ::DrawTextW(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &rect,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

  // Comes last because the ground and the bar fill the full height and would cover the frame.
  Draw3dFrame(dc, client, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_3DDKSHADOW));
}

bool CHcpProgressCtrl::PrepareBuffer(HDC screen, const RECT& client) {
  // Paints at an unchanged size reuse the bitmap; a resize is noticed here, by comparing sizes.
  if (m_bufferSelection && m_bufferSize.cx == client.right && m_bufferSize.cy == client.bottom) return true;
  ReleaseBuffer();
  m_bufferDc.Reset(::CreateCompatibleDC(screen));
  // Made to match the screen DC: a fresh memory DC holds a monochrome bitmap, and one made to
  // match it would lose the colours.
  m_bufferBitmap.Reset(::CreateCompatibleBitmap(screen, client.right, client.bottom));
  if (!m_bufferDc || !m_bufferBitmap) {
    ReleaseBuffer();
    return false;
  }
  m_bufferSelection.emplace(m_bufferDc.Get(), m_bufferBitmap.Get());
  if (!m_bufferSelection->Ok()) {
    ReleaseBuffer();
    return false;
  }
  m_bufferSize = SIZE{client.right, client.bottom};
  return true;
}

void CHcpProgressCtrl::ReleaseBuffer() {
  // The selection goes first, since GDI does not delete a bitmap that is still selected into a DC.
  m_bufferSelection.reset();
  m_bufferDc.Reset();
  m_bufferBitmap.Reset();
  m_bufferSize = SIZE{};
}

void CHcpProgressCtrl::OnPaint() {
  const PaintScope paint(m_hWnd);
  HDC screen = paint.Dc();
  if (!screen) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (PrepareBuffer(screen, client)) {
    Draw(m_bufferDc.Get(), client);
    ::BitBlt(screen, 0, 0, client.right, client.bottom, m_bufferDc.Get(), 0, 0, SRCCOPY);
  }
}

LRESULT CALLBACK CHcpProgressCtrl::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CHcpProgressCtrl*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (!self)  // no longer ours: the control's own class procedure
    return ::CallWindowProcW(reinterpret_cast<WNDPROC>(::GetClassLongPtrW(hWnd, GCLP_WNDPROC)), hWnd, message, wParam,
                             lParam);
  // Read before the switch, so the message can still be passed on after UnsubclassWindow has let
  // the control go.
  const WNDPROC previous = self->m_previousProc;
  switch (message) {
    case WM_PAINT:
      self->OnPaint();
      return 0;
    case WM_PRINTCLIENT: {
      // Printing (screenshots, PrintWindow) gets the same picture as the screen.
      RECT client{};
      ::GetClientRect(hWnd, &client);
      // Goes straight into the caller's DC, without the off-screen bitmap.
      self->Draw(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_GETOBJECT: {
      LRESULT answer = 0;
      if (AnswerGetObject(hWnd, wParam, lParam, self->m_accessible, answer)) return answer;
      return ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // The colours are read before the repaint is requested, as Draw uses the stored scheme and
      // does not ask the system for it.
      self->ReadScheme();
      self->Invalidate();
      return ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
    case WM_SIZE: {
      const LRESULT result = ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
      // The remembered column belongs to the old width, so the next SetPosition must redraw even
      // if the new column has the same number.
      self->m_nLastPixel = -1;
      return result;
    }
    case WM_NCDESTROY:
      // Detaches while the handle is still valid, so neither the destructor nor a later
      // SetPosition touches a destroyed window.
      self->UnsubclassWindow();
      return ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
    default:
      return ::CallWindowProcW(previous, hWnd, message, wParam, lParam);
  }
}

}  // namespace fw
