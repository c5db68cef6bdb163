// The message window, created from its real template and driven in-process: its pixel layout at
// the window's DPI, texts, icon, buttons, the "Confirmed" gate and the close box.
#include <gtest/gtest.h>
#include <windows.h>

#include "catalogue/catalogue.h"
#include "dialog_driver.h"
#include "test_files.h"
#include "test_paths.h"
#include "ui/msg_dlg.h"
#include "ui/msg_layout.h"
#include "ui/resources/resource.h"
#include "ui/window_placement.h"

namespace {

using fw::test::DialogDriver;

// Checks the message window by running it modally and looking at it from inside. Each test sets
// the fields of a CMsgDlg, hands a callback to a DialogDriver and only then calls DoModal, which
// blocks until the callback closes the window. The callback copies rectangles, texts and states
// into locals captured by reference, because the window is gone once DoModal returns; most
// expectations then run on those copies. The catalogue path and section are global, so the fixture
// sets them again before each test.
RECT ScreenRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
// SendMessageW returns only after the click has been handled, so a state read on the next line
// already shows its effect.
void Click(HWND dialog, int id) { ::SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); }

class MsgDlgTest : public ::testing::Test {
 protected:
  // Runs before every test, which also undoes the catalogue that one test below puts in place of
  // the sample.
  void SetUp() override {
    fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
    fw::SetCatalogueSection(1031);
  }
  static int S(HWND dialog, int value) { return fw::ScaleForDpi(value, fw::WindowDpi(dialog)); }
};

TEST_F(MsgDlgTest, QuestionLayoutOkAndCancelFivePixelsApartUnderTheTextArea) {
  fw::CMsgDlg dialog;
  dialog.m_nIconId = 32515;
  dialog.m_strMessage = L"Continue?";
  dialog.m_nButtons = 1;
  dialog.m_nTextWidth = 320;
  dialog.m_nTextHeight = 40;
  RECT window{}, ok{}, cancel{}, text{}, icon{};
  int dpi = 0;
  // The flags start at the opposite of what is expected, so a value the callback never wrote fails
  // its check.
  bool okVisible = false, cancelVisible = false, checkVisible = true;
  DialogDriver driver([&](HWND hDialog) {
    dpi = fw::WindowDpi(hDialog);
    window = ScreenRect(hDialog);
    ok = ScreenRect(Item(hDialog, IDOK));
    cancel = ScreenRect(Item(hDialog, IDCANCEL));
    // The text and icon rectangles are compared below with plain offsets such as s(62). Those from
    // ScreenRect are used only through differences between edges, so the two kinds must not be
    // mixed.
    text = fw::test::ControlRect(hDialog, IDC_MSG_TEXT);
    icon = fw::test::ControlRect(hDialog, IDC_MSG_ICON);
    okVisible = ::IsWindowVisible(Item(hDialog, IDOK));
    cancelVisible = ::IsWindowVisible(Item(hDialog, IDCANCEL));
    checkVisible = ::IsWindowVisible(Item(hDialog, IDC_CONFIRMED));
    Click(hDialog, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_TRUE(driver.Ran());
  // Captures dpi by value, so it has to be created after DoModal; any earlier it would keep the
  // initial 0.
  auto s = [dpi](int value) { return fw::ScaleForDpi(value, dpi); };
  // 407 x 140 at 96 DPI.
  EXPECT_EQ(Width(window), s(320) + s(87));
  EXPECT_EQ(Height(window), s(40) + s(100));
  EXPECT_TRUE(okVisible);
  EXPECT_TRUE(cancelVisible);
  EXPECT_FALSE(checkVisible);
  EXPECT_EQ(Width(ok), s(85));
  EXPECT_EQ(Height(ok), s(25));
  EXPECT_EQ(Width(cancel), s(85));
  // Measured from the window's right edge at 96 DPI, OK starts at 190 and ends at 105, and Cancel
  // starts at 100 and ends at 15. Each distance is scaled by itself before subtracting, because a
  // scaled 5 could differ by a rounding step.
  EXPECT_EQ(cancel.left - ok.right, s(190) - s(100) - s(85));  // 5 pixels at 96 DPI
  EXPECT_EQ(ok.top, cancel.top);
  EXPECT_EQ(window.right - cancel.right, s(100) - s(85));
  // The button row starts 40 above the bottom edge; with a height of 25 that leaves 15 below it at
  // 96 DPI.
  EXPECT_EQ(window.bottom - ok.top, s(40));
  EXPECT_EQ(text.left, s(62));
  EXPECT_EQ(text.top, s(20));
  EXPECT_EQ(Width(text), s(320));
  EXPECT_EQ(Height(text), s(40));
  EXPECT_EQ(icon.left, s(15));
  EXPECT_EQ(icon.top, s(20));
}

TEST_F(MsgDlgTest, NoticeLayoutOkAloneFifteenPixelsInsideTheRightBorderEdgeCentredOnScreen) {
  fw::CMsgDlg dialog;
  dialog.m_nIconId = 32515;
  dialog.m_strMessage = L"";  // an empty text area of the given size
  dialog.m_nButtons = 0;
  dialog.m_nTextWidth = 430;
  dialog.m_nTextHeight = 150;
  RECT window{}, ok{}, text{};
  int dpi = 0;
  bool cancelVisible = true;
  // Starts non-empty so that the empty text expected below must really have been read from the
  // control.
  std::wstring shownText = L"x";
  DialogDriver driver([&](HWND hDialog) {
    dpi = fw::WindowDpi(hDialog);
    window = ScreenRect(hDialog);
    ok = ScreenRect(Item(hDialog, IDOK));
    text = fw::test::ControlRect(hDialog, IDC_MSG_TEXT);
    cancelVisible = ::IsWindowVisible(Item(hDialog, IDCANCEL));
    shownText = fw::test::WindowText(Item(hDialog, IDC_MSG_TEXT));
    Click(hDialog, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  auto s = [dpi](int value) { return fw::ScaleForDpi(value, dpi); };
  EXPECT_FALSE(cancelVisible);
  EXPECT_EQ(window.right - ok.right, s(100) - s(85));  // 15 pixels at 96 DPI
  EXPECT_EQ(Width(window), s(430) + s(87));
  EXPECT_EQ(Width(text), s(430));
  EXPECT_EQ(Height(text), s(150));
  EXPECT_EQ(shownText, L"");
  // Centred on the work area (no owner).
  MONITORINFO monitor{sizeof(monitor)};
  ::GetMonitorInfoW(::MonitorFromRect(&window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Comparing left + right avoids halving, so the tolerance of 1 is half a pixel of centre. A 517
  // wide window on a 1920 wide work area leaves 1403; placed at 701 it ends at 1218, and the sum
  // 1919 is 1 off.
  EXPECT_LE(std::abs((window.left + window.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
  EXPECT_LE(std::abs((window.top + window.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);
}

TEST_F(MsgDlgTest, FixedCaptionCatalogueButtonTextsAndTheSystemIcon) {
  struct Seen {
    std::wstring caption, ok, cancel, check, text;
    HICON icon = nullptr;
  };
  const std::wstring message = L"Line one\nLine two";
  // Shows one dialog with the given icon identifier and returns what its controls held. Everything
  // else stays the same between calls, so the two runs differ only in the icon.
  auto run = [&](int iconId) {
    fw::CMsgDlg dialog;
    dialog.m_nIconId = iconId;
    dialog.m_strMessage = message;
    dialog.m_nButtons = 1;
    dialog.m_nTextWidth = 300;
    dialog.m_nTextHeight = 60;
    Seen seen;
    DialogDriver driver([&](HWND hDialog) {
      seen.caption = fw::test::WindowText(hDialog);
      seen.ok = fw::test::WindowText(Item(hDialog, IDOK));
      seen.cancel = fw::test::WindowText(Item(hDialog, IDCANCEL));
      seen.check = fw::test::WindowText(Item(hDialog, IDC_CONFIRMED));
      seen.text = fw::test::WindowText(Item(hDialog, IDC_MSG_TEXT));
      seen.icon = reinterpret_cast<HICON>(::SendMessageW(Item(hDialog, IDC_MSG_ICON), STM_GETICON, 0, 0));
      Click(hDialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    return seen;
  };
  const Seen warning = run(32515);
  EXPECT_EQ(warning.caption, L"Quorvel Firmware Tool");
  // The button texts are compared with the catalogue entries themselves, so rewording the sample
  // data does not break the test; the caption above is a fixed string.
  EXPECT_EQ(warning.ok, fw::GetCatalogueText(L"IDS6"));
  EXPECT_EQ(warning.cancel, fw::GetCatalogueText(L"IDS7"));
  EXPECT_EQ(warning.check, fw::GetCatalogueText(L"IDS36"));
  EXPECT_EQ(warning.text, message);
  // System icons loaded with a null instance are shared, so a second load gives the same handle
  // and handles can be compared directly. Such a handle must not be destroyed.
  EXPECT_EQ(warning.icon, ::LoadIconW(nullptr, MAKEINTRESOURCEW(32515)));
  // An identifier that names no system icon leaves the control empty.
  EXPECT_EQ(run(4711).icon, nullptr);
}

TEST_F(MsgDlgTest, ACatalogueWithoutTheButtonTextsLeavesThemEmpty) {
  const std::wstring ini = fw::test::EnvironmentValue(L"TEMP") + L"\\msg_dlg_no_ids6.ini";
  // The section holds only IDS7, so both IDS6 (OK) and IDS36 (the check box) are absent. The write
  // is asserted before the global path is changed.
  ASSERT_TRUE(fw::test::WriteText(ini, "[1033]\r\nIDS7 = Cancel\r\n"));
  fw::g_strInfoIniPath = ini;
  fw::SetCatalogueSection(1033);
  fw::CMsgDlg dialog;
  dialog.m_nButtons = 1;
  dialog.m_nTextWidth = 200;
  dialog.m_nTextHeight = 40;
  std::wstring ok = L"x", check = L"x";
  DialogDriver driver([&](HWND hDialog) {
    ok = fw::test::WindowText(Item(hDialog, IDOK));
    check = fw::test::WindowText(Item(hDialog, IDC_CONFIRMED));
    Click(hDialog, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // A text absent from the catalogue must show as empty, not as whatever caption the control had
  // before.
  EXPECT_EQ(ok, L"");
  EXPECT_EQ(check, L"");
  ::DeleteFileW(ini.c_str());
}

TEST_F(MsgDlgTest, ConfirmModeHoldsOkBackUntilTickedAndCancelStaysDisabled) {
  fw::CMsgDlg dialog;
  dialog.m_nIconId = 32515;
  dialog.m_strMessage = L"Note the key.";
  dialog.m_nButtons = 0;
  dialog.m_nTextWidth = 350;
  dialog.m_nTextHeight = 110;
  dialog.m_bConfirm = true;
  std::vector<std::string> states;
  RECT window{}, check{};
  int dpi = 0;
  // Records one step as the label followed by OK enabled, Cancel enabled and box visible, with "-"
  // for no. "ticked ok - box" means that OK can be pressed, Cancel is disabled and the box is
  // shown.
  auto note = [&](HWND hDialog, const char* when) {
    states.push_back(std::string(when) + (::IsWindowEnabled(Item(hDialog, IDOK)) ? " ok" : " -") +
                     (::IsWindowEnabled(Item(hDialog, IDCANCEL)) ? " cancel" : " -") +
                     (::IsWindowVisible(Item(hDialog, IDC_CONFIRMED)) ? " box" : " -"));
  };
  DialogDriver driver([&](HWND hDialog) {
    dpi = fw::WindowDpi(hDialog);
    window = ScreenRect(hDialog);
    check = ScreenRect(Item(hDialog, IDC_CONFIRMED));
    note(hDialog, "start");
    Click(hDialog, IDOK);  // disabled: nothing happens
    note(hDialog, "ok clicked");
    ::SendMessageW(hDialog, WM_COMMAND, IDOK, 0);  // nor when the command comes some other way
    ::SendMessageW(hDialog, WM_KEYDOWN, VK_RETURN, 0);
    note(hDialog, "ok sent");
    Click(hDialog, IDC_CONFIRMED);
    note(hDialog, "ticked");
    // Unticking has to disable OK again, so the gate follows the box's current state and not just
    // its first tick.
    Click(hDialog, IDC_CONFIRMED);
    note(hDialog, "unticked");
    Click(hDialog, IDC_CONFIRMED);
    note(hDialog, "ticked again");
    Click(hDialog, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(states, (std::vector<std::string>{"start - - box", "ok clicked - - box", "ok sent - - box",
                                              "ticked ok - box", "unticked - - box", "ticked again ok - box"}));
  auto s = [dpi](int value) { return fw::ScaleForDpi(value, dpi); };
  EXPECT_EQ(Width(check), s(200));
  EXPECT_EQ(Height(check), s(25));
  // The box sits at the same height as the buttons: 40 above the bottom edge and 25 high at 96
  // DPI.
  EXPECT_EQ(window.bottom - check.top, s(40));

  // The same object runs again: the box shows unticked and OK is held back again.
  std::vector<std::string> again;
  // The first run closed with the box ticked, so state carried over in the object would show up
  // here. Both values are read before the click that ticks the box again.
  DialogDriver second([&](HWND hDialog) {
    again.push_back(::SendMessageW(Item(hDialog, IDC_CONFIRMED), BM_GETCHECK, 0, 0) == BST_CHECKED ? "ticked"
                                                                                                   : "unticked");
    again.push_back(::IsWindowEnabled(Item(hDialog, IDOK)) ? "ok" : "-");
    Click(hDialog, IDC_CONFIRMED);
    Click(hDialog, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(again, (std::vector<std::string>{"unticked", "-"}));
}

// Closing must return IDCANCEL, which is 2, even in confirm mode where the Cancel button is
// disabled. The lambdas capture nothing, which lets them convert to the plain function pointer in
// Case.
TEST_F(MsgDlgTest, TheCloseBoxAndWmCloseGiveTwoWhateverTheButtonsState) {
  struct Case {
    const char* what;
    int buttons;
    bool confirm;
    void (*close)(HWND);
  };
  const Case cases[] = {
      {"WM_CLOSE, OK alone", 0, false, [](HWND d) { ::SendMessageW(d, WM_CLOSE, 0, 0); }},
      {"close box, OK and Cancel", 1, false, [](HWND d) { ::SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"WM_CLOSE, confirm mode unticked", 0, true, [](HWND d) { ::SendMessageW(d, WM_CLOSE, 0, 0); }},
      {"close box, confirm mode ticked", 0, true,
       [](HWND d) {
         // Ticking first enables OK, so this case shows that closing still does not count as a
         // confirmation.
         Click(d, IDC_CONFIRMED);
         ::SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
       }},
  };
  for (const Case& c : cases) {
    fw::CMsgDlg dialog;
    dialog.m_nButtons = c.buttons;
    dialog.m_bConfirm = c.confirm;
    dialog.m_nTextWidth = 300;
    dialog.m_nTextHeight = 80;
    DialogDriver driver([&](HWND hDialog) { c.close(hDialog); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    // The result alone is not enough: a close action without effect could leave the watchdog to
    // end the run.
    EXPECT_FALSE(driver.WatchdogFired()) << c.what;
  }
}

}  // namespace
