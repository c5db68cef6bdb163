// Every window read as an accessibility client reads it (MSAA): a name and a role for every
// visible control, the progress bar's role and a rising value, and the list rows in words.
// Under Wine the standard controls report the generic client role; the tool's own objects (the
// lists and the progress bar) report their real roles.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include "../e2e/harness/wait.h"
#include "../e2e/harness/accessibility_reader.h"
#include "app/window_failure_journal.h"
#include "catalogue/catalogue.h"
#include "catalogue_state.h"
#include "dialog_driver.h"
#include "service_window_fixture.h"
#include "test_paths.h"
#include "ui/kx_fw_dlg.h"
#include "ui/msg_dlg.h"
#include "ui/resources/resource.h"
#include "ui/sel_lang_dlg.h"
#include "ui/simple_dlg.h"
#include "ui/wait_dlg.h"
#include "win/window_failure.h"
#include "win/worker_thread.h"
#include "window_pump.h"

namespace {

using fw::test::DialogDriver;
using fw_e2e::AccessibleReading;
using fw_e2e::ReadAccessible;
using fw_e2e::ReadVisibleControls;

bool IsIconStatic(const AccessibleReading& reading) {
  // The static's type is a number in the low bits, not a flag, so the style is masked before the
  // comparison: SS_ICON (3) combined with SS_NOTIFY (0x100) is 0x103, and the mask brings it back
  // to 3.
  return reading.className == L"Static" && (::GetWindowLongPtrW(reading.window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// A name and a role for every visible control; the message window's icon is a picture beside
// its text and the only control allowed no name.
void ExpectEveryControlNamed(HWND dialog) {
  const std::vector<AccessibleReading> readings = ReadVisibleControls(dialog);
  // Without this check a walk that found no controls would pass, since the loop below would have
  // nothing to test.
  EXPECT_FALSE(readings.empty());
  for (const AccessibleReading& reading : readings) {
    // Failures surface from inside a dialog callback shared by several tests, so the class name
    // and control id say which control failed.
    SCOPED_TRACE(reading.className + L" " + std::to_wstring(reading.controlId));
    EXPECT_NE(reading.role, 0);
    if (!IsIconStatic(reading)) EXPECT_FALSE(reading.name.empty());
    EXPECT_FALSE(reading.state & STATE_SYSTEM_INVISIBLE);
  }
}

// Returns the names in the order the rows were read. A wrong role is reported but does not stop
// the collection, so the caller still compares the whole list.
std::vector<std::wstring> RowNames(const AccessibleReading& reading) {
  std::vector<std::wstring> names;
  for (const auto& row : reading.rows) {
    EXPECT_EQ(row.role, ROLE_SYSTEM_LISTITEM) << row.name;
    names.push_back(row.name);
  }
  return names;
}

// A message window's text and "Confirmed" as a client reads them, every control walked first.
struct NoticeReading {
  // Stays false, and both readings stay empty, if the dialog callback never runs; callers check
  // before they dereference.
  bool shown = false;
  std::optional<AccessibleReading> text, confirmed;
};
// The driver has to exist before DoModal, which blocks until the dialog ends: the callback reads
// the controls while the window is alive and then ends it. Reading after DoModal would find no
// window. IDC_CONFIRMED is read whatever the box's settings, so only callers that set m_bConfirm
// look at that result.
NoticeReading WalkNotice(fw::CMsgDlg& box) {
  NoticeReading reading;
  DialogDriver driver([&](HWND dialog) {
    ExpectEveryControlNamed(dialog);
    reading.text = ReadAccessible(::GetDlgItem(dialog, IDC_MSG_TEXT));
    reading.confirmed = ReadAccessible(::GetDlgItem(dialog, IDC_CONFIRMED));
    ::EndDialog(dialog, IDCANCEL);
  });
  box.DoModal();
  reading.shown = driver.Ran();
  return reading;
}

// The saved catalogue state is a member, not a local of SetUp, so it is constructed before SetUp
// changes the path and section and lives until the test body is over.
class AccessibilityWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
    fw::SetCatalogueSection(1031);
  }
  const fw::test::ScopedCatalogueState m_savedCatalogue;
  fw_e2e::ScopedComApartment m_com;
};

TEST_F(AccessibilityWalk, TheLanguageListReadsAsAListOfTheLanguagesNamedByTheCaption) {
  std::optional<AccessibleReading> list;
  // Both are filled in the callback because GetFocus answers for the calling thread at that
  // moment; once the dialog has closed, the focus has moved on.
  HWND focus = nullptr, listWindow = nullptr;
  DialogDriver driver([&](HWND dialog) {
    ExpectEveryControlNamed(dialog);
    listWindow = ::GetDlgItem(dialog, IDC_LIST);
    focus = ::GetFocus();
    list = ReadAccessible(listWindow);
    ::EndDialog(dialog, IDCANCEL);
  });
  fw::ChooseLanguage();
  ASSERT_TRUE(driver.Ran());
  EXPECT_EQ(focus, listWindow);  // the list has the focus first
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->role, ROLE_SYSTEM_LIST);
  EXPECT_EQ(list->name, fw::GetCatalogueText(L"IDS35"));
  // The comparison is by position, so this fixes the order of the rows as well as their texts. The
  // names are the English ones although the fixture selected section 1031.
  const std::vector<std::wstring> names = {L"English", L"Japanese",   L"French",    L"German",  L"Italian", L"Spanish",
                                           L"Dutch",   L"Portuguese", L"Norwegian", L"Swedish", L"Danish"};
  EXPECT_EQ(RowNames(*list), names);
  // Fatal on purpose: the two checks below index rows 0 and 1, which must exist.
  ASSERT_EQ(list->rows.size(), names.size());
  EXPECT_TRUE(list->rows[0].state & STATE_SYSTEM_SELECTED);
  EXPECT_FALSE(list->rows[1].state & STATE_SYSTEM_SELECTED);
}

TEST_F(AccessibilityWalk, EveryNoticeAndQuestionReadsItsTextAndButtons) {
  struct Case {
    int buttons;
    bool confirm;
    int icon;
  };
  const Case cases[] = {{0, false, 32515}, {1, false, 32514}, {0, true, 32515}, {1, true, 32515}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buttons) + (c.confirm ? " confirm" : ""));
    fw::CMsgDlg box;
    box.m_strMessage = L"Connect the scanner.\nThen press OK.";
    box.m_nButtons = c.buttons;
    box.m_bConfirm = c.confirm;
    box.m_nIconId = c.icon;
    box.m_nTextWidth = 300;
    box.m_nTextHeight = 60;
    const NoticeReading reading = WalkNotice(box);
    ASSERT_TRUE(reading.shown);
    ASSERT_TRUE(reading.text.has_value());
    // Only the first line of the message is searched for, so the result does not depend on how the
    // line break is reported.
    EXPECT_NE(reading.text->name.find(L"Connect the scanner."), std::wstring::npos) << reading.text->name;
    if (c.confirm) {
      ASSERT_TRUE(reading.confirmed.has_value());
      EXPECT_EQ(reading.confirmed->name, fw::GetCatalogueText(L"IDS36"));
    }
  }
}

TEST_F(AccessibilityWalk, InEveryLanguageTheLanguageListAndAConfirmNoticeReadTheirTexts) {
  // The same eleven sections as the access key test uses. The fatal assertions in the loop end the
  // whole test, so sections after a failing one are not walked.
  for (std::uint16_t section : {1033, 1041, 1036, 1031, 1040, 3082, 1043, 2070, 2068, 1053, 1030}) {
    SCOPED_TRACE(section);
    fw::SetCatalogueSection(section);
    // Declared inside the loop so each language starts empty; a reading left from the previous
    // language cannot satisfy the checks.
    std::optional<AccessibleReading> list, ok;
    DialogDriver languages([&](HWND dialog) {
      ExpectEveryControlNamed(dialog);
      list = ReadAccessible(::GetDlgItem(dialog, IDC_LIST));
      ok = ReadAccessible(::GetDlgItem(dialog, IDOK));
      ::EndDialog(dialog, IDCANCEL);
    });
    fw::ChooseLanguage();
    ASSERT_TRUE(list.has_value() && ok.has_value());
    EXPECT_EQ(list->name, fw::GetCatalogueText(L"IDS35"));
    EXPECT_EQ(list->rows.size(), 11u);
    EXPECT_EQ(ok->name, fw::GetCatalogueText(L"IDS6"));

    fw::CMsgDlg box;
    box.m_strMessage = fw::GetCatalogueText(L"MSG11");
    box.m_bConfirm = true;
    box.m_nIconId = 32515;
    box.m_nTextWidth = 430;
    box.m_nTextHeight = 110;
    const NoticeReading reading = WalkNotice(box);
    ASSERT_TRUE(reading.text.has_value() && reading.confirmed.has_value());
    EXPECT_EQ(reading.text->name, box.m_strMessage);
    EXPECT_EQ(reading.confirmed->name, fw::GetCatalogueText(L"IDS36"));
  }
}

TEST_F(AccessibilityWalk, TheWaitBarReadsAsAProgressBarWhoseValueRises) {
  fw::CWorkerThread thread;
  int token = 0;
  ASSERT_FALSE(thread.Start([&token] { fw::RunWaitWindow(&token); }).Failed());
  fw::CWaitDlg* dialog = nullptr;
  HWND window = nullptr;
  // The window is made on the worker thread, so its pointer and handle may not be there yet. The
  // loop allows 1000 sleeps of 10 ms, about ten seconds, and also waits for the window to become
  // visible.
  for (int i = 0; i < 1000 && !(window && ::IsWindowVisible(window)); ++i) {
    ::Sleep(10);
    dialog = fw::g_pWaitDlg.load();
    window = dialog ? dialog->GetSafeHwnd() : nullptr;
  }
  ASSERT_NE(window, nullptr);
  HWND bar = ::GetDlgItem(window, IDC_PROGRESS);
  std::vector<int> values;
  std::optional<AccessibleReading> reading;
  for (int i = 0; i < 4; ++i) {
    reading = ReadAccessible(bar);
    // Leaves the loop without asserting, so the window is still closed and the thread joined
    // before the missing reading is reported.
    if (!reading) break;
    // _wtoi stops at the first character that is not a digit, so "37%" gives 37.
    values.push_back(_wtoi(reading->value.c_str()));
    EXPECT_EQ(reading->value.empty() ? L'?' : reading->value.back(), L'%');
    // The next reading follows a step of the bar's timer.
    const std::wstring read = reading->value;
    // Without this wait the four readings could all fall within one timer step and show no rise.
    // It also ends when the bar can no longer be read.
    fw_e2e::PollUntil(
        [&] {
          const std::optional<AccessibleReading> next = ReadAccessible(bar);
          return !next || next->value != read;
        },
        20000, 5);
  }
  // The order matters: closing lets RunWaitWindow return, the join waits for that, and only then
  // is the window object deleted.
  fw::CloseWaitWindow();
  EXPECT_TRUE(thread.Join(20000));
  fw::DeleteWaitWindow();
  ASSERT_TRUE(reading.has_value());
  EXPECT_EQ(reading->role, ROLE_SYSTEM_PROGRESSBAR);
  EXPECT_EQ(reading->name, fw::GetCatalogueText(L"IDS5"));
  ASSERT_EQ(values.size(), 4u);
  // The sweep rises from 0 and starts again after 100% and 90 steps more: two readings of the
  // four rise however the 1.2-second wrap falls.
  int rises = 0;
  // Each comparison adds 1 or 0. Readings of 40, 70, 5 and 30 give 1 + 0 + 1 = 2, which still
  // passes with one wrap among them.
  for (size_t i = 1; i < values.size(); ++i) rises += values[i] > values[i - 1];
  EXPECT_GE(rises, 2) << values[0] << " " << values[1] << " " << values[2] << " " << values[3];
}

class ServiceWindowWalk : public fw::test::JournaledServiceWindowTest {
 protected:
  // One scanner is older than its package (0.38 against 0.40) and the other newer (0.41 against
  // 0.40), so the rows show both. In "0,2,1" the middle number is the battery level, read back as
  // "level 2 of 3". Call it before the window is opened.
  void AddTwoScanners() {
    AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\nbattery=0,2,1\r\n");
    AddDriver(L"b-kx410d", L"kx410d_storage", "version=0.41\r\n");  // no battery report
    AddDrive(L'E', "KX-310");
    AddDrive(L'F', "KX-410D");
    AddPackageVersion(L"Quorvel KX-310", "0.40\r\n1.2\r\n");
    AddPackageVersion(L"Quorvel KX-410D", "0.40\r\n");
  }
  fw_e2e::ScopedComApartment m_com;
};

TEST_F(ServiceWindowWalk, TheDeviceListsEntriesReadModelVersionsAndBatteryInWords) {
  AddTwoScanners();
  fw::CSimpleDlg window;
  std::optional<AccessibleReading> list;
  DialogDriver driver([&](HWND dialog) {
    // The rows are read only after the refresh, since the list is filled while the window is
    // already open.
    fw::test::WaitForDeviceListRefresh(dialog);
    ExpectEveryControlNamed(dialog);
    list = ReadAccessible(::GetDlgItem(dialog, IDC_LIST));
    ::EndDialog(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->role, ROLE_SYSTEM_LIST);
  EXPECT_EQ(list->name, L"Scanners");
  std::vector<std::wstring> names = RowNames(*list);
  // Sorting makes the comparison independent of the order in which the scanners were found; the
  // expected texts are written in sorted order.
  std::sort(names.begin(), names.end());
  const std::vector<std::wstring> expected = {
      L"Quorvel KX-310, installed firmware 0.38, new firmware 0.40, battery: level 2 of 3",
      L"Quorvel KX-410D, installed firmware 0.41, new firmware 0.40, battery: level 3 of 3"};
  EXPECT_EQ(names, expected);
}

TEST_F(ServiceWindowWalk, TheMainWindowsRowsReadModelVersionsAndBatteryInWords) {
  AddTwoScanners();
  fw::CKX_FWDlg window;
  std::optional<AccessibleReading> list;
  bool loaded = false;
  DialogDriver driver([&](HWND dialog) {
    HWND table = ::GetDlgItem(dialog, IDC_LIST);
    // Both conditions are needed: two rows alone could be seen while the table is still disabled.
    // The result is kept and checked after DoModal, so a timeout still reaches EndDialog.
    loaded = fw::test::PumpUntil(
        [&] { return ::SendMessageW(table, LVM_GETITEMCOUNT, 0, 0) == 2 && ::IsWindowEnabled(table); }, 30000);
    fw::test::WaitForPostedMessages(dialog, 30000, 2);  // the rest of the load's end
    ExpectEveryControlNamed(dialog);
    list = ReadAccessible(table);
    ::EndDialog(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  EXPECT_TRUE(loaded);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->role, ROLE_SYSTEM_LIST);
  EXPECT_EQ(list->name, L"Scanners");
  std::vector<std::wstring> names = RowNames(*list);
  std::sort(names.begin(), names.end());
  // The same two scanners as in the device list, but here the KX-410D row ends in "memory card"
  // where that window gives a battery level.
  const std::vector<std::wstring> expected = {
      L"Quorvel KX-310, installed firmware 0.38, new firmware 0.40, battery: level 2 of 3",
      L"Quorvel KX-410D, installed firmware 0.41, new firmware 0.40, memory card"};
  EXPECT_EQ(names, expected);
}

}  // namespace
