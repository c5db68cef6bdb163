// Every window driven with the keyboard alone: real key presses through the system's input
// queue (nothing clicked, no button message sent), from a typist thread that waits for each
// window, as a keyboard-only user would. Enter presses the default button, Esc cancels where
// the window has Cancel or a close box, Space ticks "Confirmed", the arrows move in the lists.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "../e2e/harness/keyboard_input.h"
#include "app/window_failure_journal.h"
#include "catalogue/catalogue.h"
#include "catalogue_state.h"
#include "dialog_driver.h"
#include "service_window_fixture.h"
#include "storage_card.h"
#include "test_paths.h"
#include "ui/kx_fw_dlg.h"
#include "ui/msg_dlg.h"
#include "ui/resources/resource.h"
#include "ui/sel_lang_dlg.h"
#include "ui/simple_dlg.h"
#include "virtual_clock.h"
#include "win/window_failure.h"

namespace {

using fw::test::DialogDriver;
using fw_e2e::ForegroundShows;
using fw_e2e::KeyTypist;

// The window captioned `caption` is up and in the foreground.
std::function<bool()> DialogReady(const std::wstring& caption) {
  return [caption] {
    HWND foreground = ::GetForegroundWindow();
    return foreground && ::IsWindowVisible(foreground) && fw::test::WindowText(foreground) == caption;
  };
}

// The device list window in the foreground with its refresh ended: until then its buttons are
// disabled and Tab passes them by.
std::function<bool()> DeviceListReady() {
  return [ready = DialogReady(L"Quorvel Firmware Tool")] {
    return ready() && fw::test::DeviceListButtonsEnabled(::GetForegroundWindow());
  };
}

// A watchdog for the window; nothing is clicked.
DialogDriver Watchdog() {
  return DialogDriver([](HWND) {}, 60000);
}

class KeyboardOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
    fw::SetCatalogueSection(1033);
  }
  const fw::test::ScopedCatalogueState m_savedCatalogue;
};

TEST_F(KeyboardOnly, TheLanguageListTakesTheArrowsAndEnterAndEscapeCancels) {
  {
    KeyTypist typist({{"language window", DialogReady(L"Select Language"), {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}}});
    DialogDriver driver = Watchdog();
    EXPECT_TRUE(fw::ChooseLanguage());
    EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_EQ(fw::g_strLangSection, L"1041");  // English, Down to Japanese, Down and Up again
  }
  fw::SetCatalogueSection(1033);
  KeyTypist typist({{"language window", DialogReady(L"Select Language"), {VK_DOWN, VK_ESCAPE}}});
  DialogDriver driver = Watchdog();
  EXPECT_FALSE(fw::ChooseLanguage());
  EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
  EXPECT_EQ(fw::g_strLangSection, L"1033");
}

TEST_F(KeyboardOnly, MessageWindowsAnswerEnterEscapeAndSpaceOnConfirmed) {
  struct Case {
    const char* what;
    int buttons;
    bool confirm;
    std::vector<WORD> keys;
    INT_PTR result;
  };
  const Case cases[] = {
      {"notice: Enter presses OK", 0, false, {VK_RETURN}, IDOK},
      {"notice: Esc closes it", 0, false, {VK_ESCAPE}, IDCANCEL},
      {"question: Enter presses OK", 1, false, {VK_RETURN}, IDOK},
      {"question: Esc cancels", 1, false, {VK_ESCAPE}, IDCANCEL},
      {"question: Tab to Cancel and Space", 1, false, {VK_TAB, VK_SPACE}, IDCANCEL},
      // Enter does nothing before "Confirmed" is ticked; Space ticks it; Enter then presses OK.
      {"confirm: Enter, Space, Enter", 0, true, {VK_RETURN, VK_SPACE, VK_RETURN}, IDOK},
      {"confirm with Cancel: Space, Tab to OK, Space", 1, true, {VK_SPACE, VK_TAB, VK_SPACE}, IDOK},
      {"confirm: Esc closes it unticked", 1, true, {VK_ESCAPE}, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::CMsgDlg box;
    box.m_strMessage = L"Keyboard only.";
    box.m_nButtons = c.buttons;
    box.m_bConfirm = c.confirm;
    box.m_nIconId = 32515;
    box.m_nTextWidth = 300;
    box.m_nTextHeight = 60;
    KeyTypist typist({{c.what, [] { return ForegroundShows(L"Keyboard only."); }, c.keys}});
    DialogDriver driver = Watchdog();
    EXPECT_EQ(box.DoModal(), c.result);
    EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
    EXPECT_FALSE(driver.WatchdogFired());
  }
}

class KeyboardOnlyServiceWindows : public fw::test::JournaledServiceWindowTest {
 protected:
  // One scanner behind its driver whose card takes the model's files.
  std::wstring AddUpdatableScanner(fw_sim::StorageCard& card) {
    const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\nbattery=0,2,1\r\n");
    AddDrive(card.Letter(), "KX-310");
    AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
    LastModel().Add(L"fw.bin", fw::update_test::PatternBytes(3000));
    return folder;
  }
};

// The control that has the focus on this thread's windows (read from the typist's thread).
int FocusedControl(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return ::GetGUIThreadInfo(thread, &info) && info.hwndFocus ? ::GetDlgCtrlID(info.hwndFocus) : 0;
}

// The focus from the first, then after each of `tabs` presses of Tab; Esc ends the window.
template <typename Window>
std::vector<int> TabOrder(size_t tabs, bool waitForRows) {
  const DWORD thread = ::GetCurrentThreadId();
  std::vector<int> seen;
  auto up = [waitForRows] {
    HWND foreground = ::GetForegroundWindow();
    if (!foreground || fw::test::WindowText(foreground) != L"Quorvel Firmware Tool") return false;
    // The main window with its row, or the device list with its refresh ended (until then the
    // buttons are disabled and Tab passes them by).
    return waitForRows ? ::SendDlgItemMessageW(foreground, IDC_LIST, LVM_GETITEMCOUNT, 0, 0) == 1 &&
                             ::IsWindowEnabled(::GetDlgItem(foreground, IDC_UPDATE_FW))
                       : fw::test::DeviceListButtonsEnabled(foreground);
  };
  std::vector<KeyTypist::Step> steps{{"window up", up, {}}};
  for (size_t i = 0; i <= tabs; ++i) {
    auto record = [&seen, thread] {
      seen.push_back(FocusedControl(thread));
      return true;
    };
    steps.push_back({"focus " + std::to_string(i), record, {i == tabs ? WORD(VK_ESCAPE) : WORD(VK_TAB)}});
  }
  KeyTypist typist(steps);
  DialogDriver driver = Watchdog();
  Window window;
  EXPECT_EQ(window.DoModal(), IDCANCEL);
  EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
  return seen;
}

TEST_F(KeyboardOnlyServiceWindows, TabVisitsTheDeviceListWindowsControlsInReadingOrder) {
  fw_sim::StorageCard card;
  AddUpdatableScanner(card);
  EXPECT_EQ(TabOrder<fw::CSimpleDlg>(4, false),
            (std::vector<int>{IDC_LIST, IDC_REFRESH, IDC_UPDATE_FW, IDOK, IDC_LIST}));
}

TEST_F(KeyboardOnlyServiceWindows, TabVisitsTheMainWindowsControlsInReadingOrder) {
  fw_sim::StorageCard card;
  AddUpdatableScanner(card);
  EXPECT_EQ(TabOrder<fw::CKX_FWDlg>(3, true), (std::vector<int>{IDC_LIST, IDC_UPDATE_FW, IDOK, IDC_LIST}));
}

TEST_F(KeyboardOnlyServiceWindows, TheDeviceListWindowUpdatesWithTabSpaceAndEnter) {
  fw_sim::StorageCard card;
  const std::wstring folder = AddUpdatableScanner(card);
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  fw::CSimpleDlg window;
  // The list has the focus first: the arrows move in it, Tab goes on to Refresh and Update FW.
  KeyTypist typist({{"device list window", DeviceListReady(), {VK_DOWN, VK_UP, VK_TAB, VK_TAB, VK_SPACE}},
                    {"the question", [] { return ForegroundShows(L"Update this scanner?"); }, {VK_RETURN}},
                    {"the result", [] { return ForegroundShows(L"Update done."); }, {VK_RETURN}}});
  DialogDriver driver = Watchdog();
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), fw::test::kPrepareUpdate), 1);
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), fw::update_test::PatternBytes(3000));
}

TEST_F(KeyboardOnlyServiceWindows, EscapeAtTheDeviceListsQuestionUpdatesNothingAndEscapeThenClosesTheWindow) {
  fw_sim::StorageCard card;
  const std::wstring folder = AddUpdatableScanner(card);
  fw::CSimpleDlg window;
  KeyTypist typist({{"device list window", DeviceListReady(), {VK_TAB, VK_TAB, VK_SPACE}},
                    {"the question", [] { return ForegroundShows(L"Update this scanner?"); }, {VK_ESCAPE}},
                    {"device list window again", DeviceListReady(), {VK_ESCAPE}}});
  DialogDriver driver = Watchdog();
  EXPECT_EQ(window.DoModal(), IDCANCEL);
  EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), fw::test::kPrepareUpdate), 0);
}

TEST_F(KeyboardOnlyServiceWindows, TheMainWindowUpdatesWithHomeTabAndSpace) {
  fw_sim::StorageCard card;
  const std::wstring folder = AddUpdatableScanner(card);
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  fw::CKX_FWDlg window;
  auto rowsLoaded = [] {
    HWND foreground = ::GetForegroundWindow();
    return foreground && fw::test::WindowText(foreground) == L"Quorvel Firmware Tool" &&
           ::SendDlgItemMessageW(foreground, IDC_LIST, LVM_GETITEMCOUNT, 0, 0) == 1 &&
           ::IsWindowEnabled(::GetDlgItem(foreground, IDC_UPDATE_FW));
  };
  KeyTypist typist({{"main window with its row", rowsLoaded, {VK_HOME, VK_TAB, VK_SPACE}},
                    {"the result", [] { return ForegroundShows(fw::CKX_FWDlg::kUpdateSucceeded); }, {VK_RETURN}}});
  DialogDriver driver = Watchdog();
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_TRUE(typist.Finish()) << typist.FailedStep();
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), fw::test::kPrepareUpdate), 1);
}

}  // namespace
