// The owner-drawn list entries and the progress bar drawn by their real code in the session's
// colour scheme, their pixels measured: text against its ground at 4.5:1 or more, the bar against
// its ground at 3:1 or more. The screenshot script runs this again under a high-contrast scheme.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/contrast_ratio.h"
#include "ui/hcp_progress_ctrl.h"
#include "ui/list_box_ch.h"
#include "ui/resources/resource.h"
#include "ui/wait_dlg.h"
#include "win/worker_thread.h"
#include "win/handles.h"

namespace {

constexpr int kWidth = 240, kHeight = 40;

// A window of the test, destroyed with this object.
class TestWindow {
 public:
  explicit TestWindow(HWND window) : m_hWnd(window) {}
  ~TestWindow() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND Get() const { return m_hWnd; }
  explicit operator bool() const { return m_hWnd != nullptr; }

 private:
  HWND m_hWnd;
};

// A bitmap to draw into, and its pixels read back.
class Canvas {
 public:
  Canvas() {
    fw::WindowDc screen(nullptr);
    m_dc.Reset(::CreateCompatibleDC(screen.Get()));
    m_bitmap.Reset(::CreateCompatibleBitmap(screen.Get(), kWidth, kHeight));
    m_selection.emplace(m_dc.Get(), m_bitmap.Get());
  }
  HDC Dc() const { return m_dc.Get(); }
  COLORREF At(int x, int y) const { return ::GetPixel(m_dc.Get(), x, y); }
  // The pixel of the area that stands out most from `ground`.
  double MostContrast(const RECT& area, COLORREF ground) const {
    double best = 1.0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) best = std::max(best, fw::ContrastRatio(At(x, y), ground));
    return best;
  }

 private:
  fw::MemoryDc m_dc;
  fw::GdiObject m_bitmap;
  std::optional<fw::SelectionScope> m_selection;
};

// Draws entry 0 of an owner-drawn list, selected or not, through the list's own drawing.
void DrawEntry(fw::CListBoxCH& list, HWND control, Canvas& canvas, bool selected) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.itemID = 0;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = selected ? ODS_SELECTED : 0;
  draw.hwndItem = control;
  draw.hDC = canvas.Dc();
  draw.rcItem = RECT{0, 0, kWidth, kHeight};
  draw.itemData = static_cast<ULONG_PTR>(::SendMessageW(control, LB_GETITEMDATA, 0, 0));
  list.OnCtlColor(canvas.Dc());  // the list reads the scheme before it paints
  list.OnDrawItem(draw);
}

TEST(DrawnContrast, TheDeviceListsEntriesTextStandsOutFromItsGround) {
  TestWindow host(::CreateWindowExW(0, L"ListBox", L"", WS_POPUP | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 0, 0, kWidth,
                                    200, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(host);
  fw::CListBoxCH list;
  list.Attach(host.Get());
  ASSERT_EQ(list.AddItem(L"Quorvel KX-310 (0.38 --> 0.40)", nullptr), 0);
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "unselected");
    Canvas canvas;
    DrawEntry(list, host.Get(), canvas, selected);
    const COLORREF ground = canvas.At(kWidth - 4, 4);  // right of the text, inside the selected inset
    const RECT text{40, 4, kWidth - 8, kHeight - 4};
    EXPECT_GE(canvas.MostContrast(text, ground), fw::kTextContrast) << std::hex << ground;
  }
}

TEST(DrawnContrast, TheProgressBarStandsOutFromItsGround) {
  fw::CHcpProgressCtrl bar;
  bar.SetRange(0, 100);
  bar.SetStyle(fw::HPS_BAR);
  bar.SetBarColour(RGB(11, 40, 139));  // the wait window's colour
  bar.m_nPos = 50;
  bar.m_bShowText = FALSE;
  Canvas canvas;
  bar.Draw(canvas.Dc(), RECT{0, 0, kWidth, kHeight});
  const COLORREF filled = canvas.At(kWidth / 4, kHeight / 2), empty = canvas.At(kWidth * 3 / 4, kHeight / 2);
  EXPECT_GE(fw::ContrastRatio(filled, empty), fw::kGraphicContrast) << std::hex << filled << " " << empty;
}

}  // namespace

namespace {

// The system colours changed for the session while the test runs, and put back after.
class ScopedSystemColours {
 public:
  ScopedSystemColours(std::initializer_list<std::pair<int, COLORREF>> colours) {
    for (const auto& [element, colour] : colours) {
      m_elements.push_back(element);
      m_saved.push_back(::GetSysColor(element));
      m_changed.push_back(colour);
    }
    ::SetSysColors(static_cast<int>(m_elements.size()), m_elements.data(), m_changed.data());
  }
  ~ScopedSystemColours() { ::SetSysColors(static_cast<int>(m_elements.size()), m_elements.data(), m_saved.data()); }

 private:
  std::vector<int> m_elements;
  std::vector<COLORREF> m_saved, m_changed;
};

HWND WaitForWaitWindow() {
  for (int i = 0; i < 1000; ++i) {
    fw::CWaitDlg* dialog = fw::g_pWaitDlg.load();
    if (dialog && dialog->GetSafeHwnd() && ::IsWindowVisible(dialog->GetSafeHwnd())) return dialog->GetSafeHwnd();
    ::Sleep(10);
  }
  return nullptr;
}

// The middle row of the bar's picture as it paints it now (its own drawing, printed), without
// the frame's columns.
std::vector<COLORREF> BarRow(HWND bar) {
  RECT client{};
  ::GetClientRect(bar, &client);
  fw::WindowDc screen(nullptr);
  fw::MemoryDc dc(::CreateCompatibleDC(screen.Get()));
  fw::GdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), client.right, client.bottom));
  fw::SelectionScope selection(dc.Get(), bitmap.Get());
  ::SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
  std::vector<COLORREF> row;
  for (int x = 1; x < client.right - 1; ++x) row.push_back(::GetPixel(dc.Get(), x, client.bottom / 2));
  return row;
}

bool Shows(const std::vector<COLORREF>& row, COLORREF colour) {
  return std::find(row.begin(), row.end(), colour) != row.end();
}

TEST(DrawnContrast, AShownWaitBarFollowsASchemeChange) {
  fw::CWorkerThread thread;
  int token = 0;
  ASSERT_FALSE(thread.Start([&token] { fw::RunWaitWindow(&token); }).Failed());
  HWND window = WaitForWaitWindow();
  ASSERT_NE(window, nullptr);
  HWND bar = ::GetDlgItem(window, IDC_PROGRESS);
  // The scheme changes to a ground the shown one is not: black in the normal scheme, white in a
  // dark one (the screenshot pass runs this under its high-contrast scheme).
  const COLORREF shownGround = ::GetSysColor(COLOR_WINDOW);
  const bool dark = shownGround == RGB(0, 0, 0);
  const COLORREF newGround = dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
  const COLORREF newText = dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // The streak never covers the whole bar: some of its ground shows in every picture.
  const std::vector<COLORREF> before = BarRow(bar);
  std::vector<COLORREF> after;
  {
    const ScopedSystemColours changed({{COLOR_WINDOW, newGround}, {COLOR_WINDOWTEXT, newText}});
    ::SendMessageW(window, WM_NULL, 0, 0);  // the change has reached the window's thread
    after = BarRow(bar);
  }
  fw::CloseWaitWindow();
  EXPECT_TRUE(thread.Join(20000));
  fw::DeleteWaitWindow();
  EXPECT_TRUE(Shows(before, shownGround));
  EXPECT_TRUE(Shows(after, newGround));
  EXPECT_FALSE(Shows(after, shownGround));
}

}  // namespace
