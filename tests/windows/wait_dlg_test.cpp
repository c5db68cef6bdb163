// The drawn progress bar read back as pixels, and the wait window on a thread of its own: its
// texts, the running animation, keys that must not end it, and the close from another thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>

#include "../e2e/harness/wait.h"
#include "catalogue/catalogue.h"
#include "dialog_driver.h"
#include "test_files.h"
#include "test_paths.h"
#include "ui/hcp_progress_ctrl.h"
#include "ui/resources/resource.h"
#include "ui/wait_dlg.h"
#include "win/handles.h"
#include "win/worker_thread.h"

namespace {

constexpr COLORREF kHead = RGB(11, 40, 139);
constexpr COLORREF kSecond = RGB(15, 44, 143);
constexpr COLORREF kWhiteColour = RGB(255, 255, 255);
constexpr int kBarWidth = 300, kBarHeight = 14;

// A borderless progress control 300 pixels wide on a popup window, drawn by CHcpProgressCtrl.
class BarHost {
 public:
  BarHost() {
    m_parent = ::CreateWindowExW(0, L"STATIC", L"bar host", WS_POPUP | WS_VISIBLE, 10, 10, kBarWidth + 20, 40, nullptr,
                                 nullptr, nullptr, nullptr);
    ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, kBarWidth, kBarHeight, m_parent,
                      reinterpret_cast<HMENU>(IDC_PROGRESS), nullptr, nullptr);
    m_bar.SubclassDlgItem(IDC_PROGRESS, m_parent);
    m_bar.SetRange(0, 100);
    m_bar.SetStyle(fw::HPS_WAIT);
    m_bar.SetBarColour(kHead);
  }
  ~BarHost() { ::DestroyWindow(m_parent); }
  fw::CHcpProgressCtrl& Bar() { return m_bar; }

  // The control's picture in a bitmap of its client size: one row in the middle, by column.
  std::vector<COLORREF> PrintedRow() {
    fw::WindowDc screen(nullptr);
    fw::MemoryDc memory(::CreateCompatibleDC(screen.Get()));
    fw::GdiObject bitmap(::CreateCompatibleBitmap(screen.Get(), kBarWidth, kBarHeight));
    fw::SelectionScope selected(memory.Get(), bitmap.Get());
    ::SendMessageW(m_bar.GetSafeHwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.Get()), PRF_CLIENT);
    std::vector<COLORREF> row;
    for (int x = 0; x < kBarWidth; ++x) row.push_back(::GetPixel(memory.Get(), x, kBarHeight / 2));
    return row;
  }

 private:
  HWND m_parent = nullptr;
  fw::CHcpProgressCtrl m_bar;
};

TEST(HcpProgressCtrl, HalfWayThePaintShowsTheHeadItsFadingTailAndWhiteAhead) {
  BarHost host;
  host.Bar().SetPosition(50);
  const std::vector<COLORREF> row = host.PrintedRow();
  for (int x = 147; x < 150; ++x) EXPECT_EQ(row[x], kHead) << x;
  for (int x = 144; x < 147; ++x) EXPECT_EQ(row[x], kSecond) << x;
  for (int x = 150; x < kBarWidth - 1; ++x) ASSERT_EQ(row[x], kWhiteColour) << x;  // the last column is the frame
  EXPECT_EQ(row[kBarWidth - 1], ::GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(row[0], ::GetSysColor(COLOR_BTNSHADOW));

  // The real paint (WM_PAINT into the off-screen bitmap, copied to the screen) shows the same.
  ::UpdateWindow(host.Bar().GetSafeHwnd());
  fw::WindowDc dc(host.Bar().GetSafeHwnd());
  EXPECT_EQ(::GetPixel(dc.Get(), 148, kBarHeight / 2), kHead);
  EXPECT_EQ(::GetPixel(dc.Get(), 145, kBarHeight / 2), kSecond);
  EXPECT_EQ(::GetPixel(dc.Get(), 200, kBarHeight / 2), kWhiteColour);
}

// The off-screen picture is kept from paint to paint: a resized bar must paint at its new width,
// and a released control must be drawn by its own class again.
TEST(HcpProgressCtrl, AResizedBarPaintsAtItsNewWidthAndAReleasedControlIsItsOwnAgain) {
  BarHost host;
  const HWND bar = host.Bar().GetSafeHwnd();
  // Narrower, then back to the full width: a picture kept at the narrow size would cut off the
  // head and the frame.
  for (const int width : {200, kBarWidth}) {
    ::SetWindowPos(bar, nullptr, 0, 0, width, kBarHeight, SWP_NOMOVE | SWP_NOZORDER);
    host.Bar().SetPosition(50);
    ::UpdateWindow(bar);
    fw::WindowDc dc(bar);
    EXPECT_EQ(::GetPixel(dc.Get(), width / 2 - 1, kBarHeight / 2), kHead) << width;
    EXPECT_EQ(::GetPixel(dc.Get(), width / 2 + 1, kBarHeight / 2), kWhiteColour) << width;
    EXPECT_EQ(::GetPixel(dc.Get(), width - 1, kBarHeight / 2), ::GetSysColor(COLOR_3DDKSHADOW)) << width;
  }

  const LONG_PTR classProc = ::GetClassLongPtrW(bar, GCLP_WNDPROC);
  EXPECT_NE(::GetWindowLongPtrW(bar, GWLP_WNDPROC), classProc);
  host.Bar().UnsubclassWindow();
  EXPECT_EQ(::GetWindowLongPtrW(bar, GWLP_WNDPROC), classProc);
  EXPECT_EQ(host.Bar().SetPosition(10), -1);
  EXPECT_TRUE(host.Bar().SubclassDlgItem(IDC_PROGRESS, ::GetParent(bar)));
}

TEST(HcpProgressCtrl, AtTheStartAndTheEndOfASweepOnlyWhiteShowsAndThePositionWraps) {
  BarHost host;
  for (int position : {0, 190}) {
    host.Bar().SetPosition(position);
    const std::vector<COLORREF> row = host.PrintedRow();
    for (int x = 1; x < kBarWidth - 1; ++x) ASSERT_EQ(row[x], kWhiteColour) << position << " " << x;
  }
  host.Bar().SetPosition(0);
  for (int step = 0; step < 190; ++step) EXPECT_EQ(host.Bar().SetPosition(host.Bar().GetPosition() + 1), step);
  EXPECT_EQ(host.Bar().GetPosition(), 190);
  EXPECT_EQ(host.Bar().SetPosition(191), 190);
  EXPECT_EQ(host.Bar().GetPosition(), 0);
}

TEST(HcpProgressCtrl, WithoutAWindowSetPositionGivesMinusOne) {
  fw::CHcpProgressCtrl bar;
  EXPECT_EQ(bar.SetPosition(5), -1);
}

TEST(HcpProgressCtrl, PlainBarShowsItsCaptionAndPercentage) {
  BarHost host;
  host.Bar().SetStyle(fw::HPS_BAR);
  host.Bar().SetCaption(L"Copying");
  host.Bar().SetPosition(40);
  const std::vector<COLORREF> row = host.PrintedRow();
  EXPECT_EQ(host.Bar().m_strText, L"Copying 40%");
  EXPECT_EQ(row[5], kHead);
  EXPECT_EQ(row[kBarWidth - 5], kWhiteColour);
}

BOOL CALLBACK TakeWaitWindow(HWND window, LPARAM param) {
  if (::GetDlgItem(window, IDC_PROGRESS)) *reinterpret_cast<HWND*>(param) = window;
  return TRUE;
}

// The wait window of the given thread, or null.
HWND FindWaitWindow(DWORD threadId) {
  HWND found = nullptr;
  ::EnumThreadWindows(threadId, TakeWaitWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The bar's position, read once the window's thread has served a message sent now.
int BarPosition(HWND window, fw::CWaitDlg* dialog) {
  ::SendMessageW(window, WM_NULL, 0, 0);
  return dialog->m_ctrlProgress.GetPosition();
}

// Waits until the window's timer has moved the bar away from `from`.
bool WaitForBarToMove(HWND window, fw::CWaitDlg* dialog, int from) {
  return fw_e2e::PollUntil([&] { return BarPosition(window, dialog) != from; }, 20000, 1);
}

class WaitDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
    fw::SetCatalogueSection(1036);
  }
  void TearDown() override {
    if (fw::g_pWaitDlg.load()) fw::CloseWaitWindow();
    m_thread.Join(20000);
    fw::DeleteWaitWindow();
  }
  HWND StartAndFind() {
    int token = 0;
    EXPECT_FALSE(m_thread.Start([&token] { fw::RunWaitWindow(&token); }).Failed());
    HWND window = nullptr;
    for (int i = 0; i < 1000 && !(window && ::IsWindowVisible(window)); ++i) {
      ::Sleep(10);
      window = FindWaitWindow(m_thread.GetThreadId());
    }
    return window;
  }
  fw::CWorkerThread m_thread;
};

TEST_F(WaitDlgTest, ShowsItsTextsRunsTheAnimationIgnoresKeysAndClosesFromAnotherThread) {
  HWND window = StartAndFind();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(fw::test::WindowText(window), L"Quorvel Firmware Tool");
  EXPECT_EQ(fw::test::WindowText(::GetDlgItem(window, IDC_STATUS_TEXT)), fw::GetCatalogueText(L"IDS5"));
  EXPECT_FALSE(fw::GetCatalogueText(L"IDS5").empty());
  EXPECT_FALSE(::GetWindowLongPtrW(window, GWL_STYLE) & WS_SYSMENU);  // no close box
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDOK)));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDCANCEL)));

  fw::CWaitDlg* dialog = fw::g_pWaitDlg.load();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsInModalRun());
  // The timer moves the bar (read on the window's thread through a message round trip).
  const int first = BarPosition(window, dialog);
  EXPECT_TRUE(WaitForBarToMove(window, dialog, first));
  EXPECT_NE(BarPosition(window, dialog), first);
  EXPECT_EQ(dialog->m_ctrlProgress.m_nMax, 100);
  EXPECT_EQ(dialog->m_ctrlProgress.m_nStyle, fw::HPS_WAIT);
  EXPECT_EQ(dialog->m_ctrlProgress.m_crBar, RGB(11, 40, 139));

  // Enter, Escape, Alt+F4 and clicks on the hidden buttons leave it open.
  ::PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ::PostMessageW(::GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  ::PostMessageW(::GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
  // A sent message is served before posted ones, so a round trip alone proves nothing here. A
  // timer message is made only when no posted message waits, those these five post in turn
  // included: one more step of the bar after the posts means every one of them was handled.
  const int beforeHandled = BarPosition(window, dialog);
  EXPECT_TRUE(WaitForBarToMove(window, dialog, beforeHandled)) << "the posted messages were never handled";
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_TRUE(m_thread.IsRunning());

  // The object cannot be freed while its thread is inside it.
  EXPECT_FALSE(fw::DeleteWaitWindow());
  EXPECT_EQ(fw::g_pWaitDlg.load(), dialog);

  fw::CloseWaitWindow();
  EXPECT_TRUE(m_thread.Join(20000));
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_FALSE(dialog->IsInModalRun());
  EXPECT_TRUE(fw::DeleteWaitWindow());
  EXPECT_EQ(fw::g_pWaitDlg.load(), nullptr);
}

TEST_F(WaitDlgTest, ACatalogueWithoutTheLineLeavesItEmptyAndASecondWindowIsNotMade) {
  const std::wstring ini = fw::test::EnvironmentValue(L"TEMP") + L"\\wait_dlg_no_ids5.ini";
  ASSERT_TRUE(fw::test::WriteText(ini, "[1033]\r\nIDS6 = OK\r\n"));
  fw::g_strInfoIniPath = ini;
  fw::SetCatalogueSection(1033);
  HWND window = StartAndFind();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(fw::test::WindowText(::GetDlgItem(window, IDC_STATUS_TEXT)), L"");
  // With one window up, and with a null parameter, the entry returns at once.
  int token = 0;
  EXPECT_EQ(fw::RunWaitWindow(&token), 0u);
  EXPECT_EQ(fw::RunWaitWindow(nullptr), 0u);
  fw::CloseWaitWindow();
  EXPECT_TRUE(m_thread.Join(20000));
  ::DeleteFileW(ini.c_str());
}

// A wait window whose close message can be lost.
class LosingWaitDlg : public fw::CWaitDlg {
 public:
  std::atomic<bool> lose{true};
  std::atomic<int> lost{0};

 protected:
  bool PostCloseRequest(HWND window) override {
    if (!lose) return CWaitDlg::PostCloseRequest(window);
    ++lost;
    return false;
  }
};

// A close request whose message never reaches the window is carried out all the same: the
// guided run never waits behind a wait window that stays open.
TEST_F(WaitDlgTest, ACloseRequestWhoseMessageIsLostStillEndsTheWindow) {
  LosingWaitDlg dialog;
  fw::CWorkerThread thread;
  ASSERT_FALSE(thread.Start([&dialog] { dialog.DoModal(); }).Failed());
  HWND window = nullptr;
  for (int i = 0; i < 1000 && !(window && ::IsWindowVisible(window)); ++i) {
    ::Sleep(10);
    window = FindWaitWindow(thread.GetThreadId());
  }
  ASSERT_NE(window, nullptr);
  dialog.RequestClose();
  const bool ended = thread.Join(20000);
  EXPECT_TRUE(ended) << "the window stayed open";
  EXPECT_EQ(dialog.lost.load(), 1);
  EXPECT_FALSE(::IsWindow(window));
  if (!ended) {
    dialog.lose = false;
    dialog.RequestClose();
    thread.Join(20000);
  }
}

}  // namespace
