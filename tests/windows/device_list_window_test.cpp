// The device list window ("-run") created from its real template and driven in-process
// against test scanner drivers and simulated drives: its entries and their drawing, Refresh,
// the question before an update, the update itself and the empty list's message.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "../e2e/harness/wait.h"
#include "answer_probe.h"
#include "app/window_failure_journal.h"
#include "dialog_driver.h"
#include "driver_hold.h"
#include "journal_watch.h"
#include "service_window_fixture.h"
#include "storage_card.h"
#include "ui/ext_item_layout.h"
#include "ui/resources/resource.h"
#include "ui/simple_dlg.h"
#include "virtual_clock.h"
#include "win/handles.h"
#include "win/window_failure.h"
#include "window_pump.h"

namespace {

using fw::test::BoxIcon;
using fw::test::DialogDriver;
using fw::test::DriverHold;
using fw::test::kPrepareUpdate;
using fw::test::MessageBoxAnswerer;
using fw::test::SeenBox;

// Opens the list's records to the test.
class DeviceListWindow : public fw::CSimpleDlg {
 public:
  fw::CListBoxCH& List() { return m_listDevices; }
};

struct Entry {
  std::wstring text;
  HICON icon = nullptr;
};

std::vector<Entry> Entries(HWND list) {
  std::vector<Entry> entries;
  const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto* record = reinterpret_cast<const fw::CExtItem*>(::SendMessageW(list, LB_GETITEMDATA, i, 0));
    entries.push_back({record ? record->szText : L"(no record)", record ? record->hIcon : nullptr});
  }
  return entries;
}

HICON ProgramIcon(int id) { return ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

void Click(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void PostClick(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

class DeviceListWindowTest : public fw::test::JournaledServiceWindowTest {};

TEST_F(DeviceListWindowTest, ListsScannersWithAKnownVersionWithTheirBatteryIconsAndSelectsTheFirst) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\nbattery=0,1,1\r\n");
  AddDriver(L"b-bracket", L"bracket_model", "version=0.50\r\nbattery=0,0,0\r\n");  // on the same drive
  AddDriver(L"c-kx410d", L"kx410d_storage", "version=0.40\r\n");                   // its drive is not there
  AddDrive(L'E', "KX-310 ");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n1.2\r\n");

  DeviceListWindow window;
  std::vector<Entry> entries;
  std::wstring caption, quit, refresh, update;
  int selection = -2;
  size_t records = 0;
  DialogDriver driver([&](HWND dialog) {
    fw::test::WaitForDeviceListRefresh(dialog);
    entries = Entries(::GetDlgItem(dialog, IDC_LIST));
    selection = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETCURSEL, 0, 0));
    caption = fw::test::WindowText(dialog);
    quit = fw::test::WindowText(::GetDlgItem(dialog, IDOK));
    refresh = fw::test::WindowText(::GetDlgItem(dialog, IDC_REFRESH));
    update = fw::test::WindowText(::GetDlgItem(dialog, IDC_UPDATE_FW));
    records = window.List().GetRecordCount();
    Click(dialog, IDOK);
  });
  EXPECT_EQ(window.DoModal(), IDOK);
  ASSERT_TRUE(driver.Ran());
  EXPECT_FALSE(driver.WatchdogFired());

  EXPECT_EQ(caption, L"Quorvel Firmware Tool");
  EXPECT_EQ(quit, L"Quit now");
  EXPECT_EQ(refresh, L"Look again");
  EXPECT_EQ(update, L"Update the FW");
  ASSERT_NE(fw::AfxGetApp(), nullptr);
  EXPECT_EQ(fw::AfxGetApp()->GetAppName(), L"Service Tool");
  ASSERT_EQ(entries.size(), 2u);  // the scanner without a drive has no known version
  EXPECT_EQ(records, 2u);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
  EXPECT_EQ(entries[0].text, L"Quorvel KX-310 (0.38 --> 0.40)");
  EXPECT_EQ(entries[0].icon, ProgramIcon(IDI_BATTERY_LOW));
  EXPECT_EQ(entries[1].text, L"Quorvel KX-310 (B) (0.50 --> )");  // no package version
  EXPECT_EQ(entries[1].icon, ProgramIcon(IDI_BATTERY_FULL));      // level 0
  EXPECT_EQ(selection, 0);
}

TEST_F(DeviceListWindowTest, EntriesAreDrawnByTheProgram) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDriver(L"b-kx410d", L"kx410d_storage", "version=0.40\r\n");
  AddDrive(L'E', "KX-310");
  AddDrive(L'F', "KX-410D");

  DeviceListWindow window;
  const COLORREF windowColour = ::GetSysColor(COLOR_WINDOW);
  DialogDriver driver([&](HWND dialog) {
    fw::test::WaitForDeviceListRefresh(dialog);
    HWND list = ::GetDlgItem(dialog, IDC_LIST);
    ::SetForegroundWindow(dialog);
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    fw::test::WaitForPostedMessages(dialog, 30000);
    RECT first{}, second{};
    EXPECT_NE(::SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)), LB_ERR);
    ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(first.bottom - first.top, fw::kExtItemHeight);
    EXPECT_EQ(second.top, first.bottom);

    const fw::test::WindowPixels pixels(list);
    const int middleY = (first.top + first.bottom) / 2;
    const int textFreeX = first.right - 3;  // right of any text, inside the ground
    // Selected entry 0: light blue ground inset by one pixel in the window colour.
    EXPECT_EQ(pixels.At(textFreeX, middleY), RGB(183, 205, 253));
    EXPECT_EQ(pixels.At(first.left + 1, first.top + 1), RGB(183, 205, 253));
    EXPECT_EQ(pixels.At(first.left, middleY), windowColour);
    EXPECT_EQ(pixels.At(textFreeX, first.top), windowColour);
    EXPECT_EQ(pixels.At(textFreeX, first.bottom - 1), windowColour);
    // Unselected entry 1: window-colour ground, the sunken line along its bottom.
    EXPECT_EQ(pixels.At(textFreeX, (second.top + second.bottom) / 2), windowColour);
    EXPECT_EQ(pixels.At(textFreeX, second.bottom - 1), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pixels.At(textFreeX, second.bottom - 2), ::GetSysColor(COLOR_3DLIGHT));
    // The icon's top left corner at (L + 2, T + 2): its pixels differ from the ground there
    // and nowhere left of it or above it.
    int iconPixels = 0, strayPixels = 0;
    for (int y = first.top + 1; y < first.top + 2 + 32; ++y) {
      for (int x = first.left + 1; x < first.left + 2 + 32; ++x) {
        const bool inIcon = x >= first.left + 2 && y >= first.top + 2;
        const bool differs = pixels.At(x, y) != RGB(183, 205, 253);
        (inIcon ? iconPixels : strayPixels) += differs;
      }
    }
    EXPECT_GT(iconPixels, 50);
    EXPECT_EQ(strayPixels, 0);
    // Below the last entry: only the window colour.
    EXPECT_EQ(pixels.At(textFreeX, second.bottom + 5), windowColour);

    // The selection moves (only the two entries' selection looks are redrawn): entry 0 gets the
    // window colour and its bottom line back, entry 1 the light blue ground.
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    ::UpdateWindow(list);
    fw::test::WaitForPostedMessages(dialog, 30000);
    const fw::test::WindowPixels moved(list);
    EXPECT_EQ(moved.At(textFreeX, middleY), windowColour);
    EXPECT_EQ(moved.At(textFreeX, first.bottom - 2), ::GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(moved.At(textFreeX, (second.top + second.bottom) / 2), RGB(183, 205, 253));
    EXPECT_EQ(moved.At(second.left, (second.top + second.bottom) / 2), windowColour);
    Click(dialog, IDOK);
  });
  window.DoModal();
  EXPECT_TRUE(driver.Ran());
}

TEST_F(DeviceListWindowTest, RefreshRebuildsTheListAndKeepsEveryRecordUntilTheEnd) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  DeviceListWindow window;
  std::vector<Entry> before, after;
  size_t recordsAfter = 0;
  std::wstring longLabel, missingLabel = L"?";
  DialogDriver driver([&](HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_LIST);
    fw::test::WaitForDeviceListRefresh(dialog);
    before = Entries(list);
    fw::test::WriteDriverScenario(folder, "version=0.39\r\nbattery=0,2,1\r\n");
    Click(dialog, IDC_REFRESH);
    fw::test::WaitForDeviceListRefresh(dialog);
    after = Entries(list);
    recordsAfter = window.List().GetRecordCount();
    // A text longer than a record holds is cut at 255 characters; no entry, no label.
    const int added = window.List().AddItem(std::wstring(300, L'x'), nullptr);
    longLabel = window.List().GetItemLabel(added);
    missingLabel = window.List().GetItemLabel(99);
    Click(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].text, L"Quorvel KX-310 (0.38 --> )");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].text, L"Quorvel KX-310 (0.39 --> )");
  EXPECT_EQ(after[0].icon, ProgramIcon(IDI_BATTERY_HALF));
  EXPECT_EQ(recordsAfter, 2u);               // the first entry's record lives on until the window ends
  EXPECT_EQ(fw::g_arrDevices.GetSize(), 1);  // cleared before each refresh: not doubled
  EXPECT_EQ(longLabel, std::wstring(255, L'x'));
  EXPECT_EQ(missingLabel, L"");
}

// The question before the update, and what follows each answer.
class DeviceListUpdateTest : public DeviceListWindowTest {
 protected:
  struct Run {
    INT_PTR result = 0;
    std::vector<SeenBox> boxes;
    bool openAfterAnswer = false;
  };
  // Selects `entry`, presses "Update FW" and answers the question with `answer` (then OK).
  Run UpdateEntry(int entry, int answer) {
    Run run;
    DeviceListWindow window;
    bool first = true;
    MessageBoxAnswerer boxes([&](const SeenBox&) {
      const int chosen = first ? answer : IDOK;
      first = false;
      return chosen;
    });
    DialogDriver driver([&](HWND dialog) {
      fw::test::WaitForDeviceListRefresh(dialog);
      ::SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, entry, 0);
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_FW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_UPDATE_FW)));
      fw::test::PumpUntil([&] { return !boxes.Boxes().empty(); }, 20000);
      // Kept as a time: the window ends itself through a worker join retried on a timer, and
      // a window that stays shows it by an absence, so no message marks either.
      fw::test::PumpFor(300);
      run.openAfterAnswer = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
      if (run.openAfterAnswer) Click(dialog, IDOK);
    });
    run.result = window.DoModal();
    run.boxes = boxes.Boxes();
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.WatchdogFired());
    return run;
  }
};

TEST_F(DeviceListUpdateTest, CancelInTheQuestionUpdatesNothingAndTheWindowStays) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  const Run run = UpdateEntry(0, IDCANCEL);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, L"Update this scanner?");
  EXPECT_EQ(run.boxes[0].caption, L"Service Tool");
  EXPECT_EQ(run.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(run.boxes[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));
  EXPECT_TRUE(run.openAfterAnswer);
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), kPrepareUpdate), 0);
}

TEST_F(DeviceListUpdateTest, OkUpdatesTheScannerReportsAndEndsTheWindow) {
  fw_sim::StorageCard card;  // the scanner's drive is the card
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(card.Letter(), "KX-310");
  AddPackageVersion(L"Quorvel KX-310", "0.40\r\n");
  LastModel().Add(L"fw.bin", fw::update_test::PatternBytes(3000));
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);

  const Run run = UpdateEntry(0, IDOK);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(run.openAfterAnswer);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[1].text, L"Update done.");
  EXPECT_EQ(run.boxes[1].icon, BoxIcon::kWarning);
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), kPrepareUpdate), 1);
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), fw::update_test::PatternBytes(3000));
  EXPECT_EQ(fw::g_arrDevices.GetSize(), 0);  // cleared after the update
}

TEST_F(DeviceListUpdateTest, AFailedUpdateReportsMsg3AndEndsTheWindowAllTheSame) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\nready=0\r\n");
  AddDrive(L'E', "KX-310");
  const Run run = UpdateEntry(0, IDOK);
  EXPECT_EQ(run.result, IDOK);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[1].text, L"Update failed.");
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), kPrepareUpdate), 0);  // not ready: no command
}

// An entry leads to its inventory entry by the index it keeps, never through its label: a model
// name that holds "(" is updated like any other (here it fails, as its scanner is not ready).
TEST_F(DeviceListUpdateTest, AModelNameHoldingABracketIsUpdated) {
  const std::wstring folder = AddDriver(L"a-bracket", L"bracket_model", "version=0.38\r\nready=0\r\n");
  AddDrive(L'E', "KX-310");
  const Run run = UpdateEntry(0, IDOK);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[1].text, L"Update failed.");
  EXPECT_FALSE(run.openAfterAnswer);
  EXPECT_EQ(Count(fw::test::DriverCalls(folder), "GeneralOperation 1 92"), 1);  // its readiness asked
}

// Two driver libraries that name the same model: the one selected is the one updated.
TEST_F(DeviceListUpdateTest, TwoLibrariesNamingOneModelUpdateTheSelectedOne) {
  const std::wstring one = AddDriver(L"a-one", L"kx310_storage", "version=0.38\r\nready=0\r\n");
  const std::wstring two = AddDriver(L"b-two", L"kx310_storage", "version=0.38\r\nready=0\r\n");
  AddDrive(L'E', "KX-310");
  // The list shows the inventory in its order: whichever folder the walk met first is entry 0.
  fw::ClearDevices();
  fw::RefreshDevices(L"");  // as the windows do: no model list
  const std::wstring firstPath = fw::g_arrDevices.GetAt(0).strDriverPath;
  const std::wstring first = firstPath.substr(0, firstPath.find_last_of(L'\\'));
  const std::wstring folders[] = {first, first == one ? two : one};
  for (int selected = 0; selected < 2; ++selected) {
    const int readinessBefore[] = {Count(fw::test::DriverCalls(folders[0]), "GeneralOperation 1 92"),
                                   Count(fw::test::DriverCalls(folders[1]), "GeneralOperation 1 92")};
    const Run run = UpdateEntry(selected, IDOK);
    ASSERT_EQ(run.boxes.size(), 2u) << "entry " << selected;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Count(fw::test::DriverCalls(folders[i]), "GeneralOperation 1 92") - readinessBefore[i],
                i == selected ? 1 : 0)
          << "entry " << selected << ": library " << i;
  }
}

TEST_F(DeviceListWindowTest, AnEmptyListShowsMsg4OnceASecondLater) {
  DeviceListWindow window;
  MessageBoxAnswerer boxes;
  ULONGLONG shownAt = 0;
  int entries = -1;
  DialogDriver driver([&](HWND dialog) {
    shownAt = ::GetTickCount64();
    entries = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETCOUNT, 0, 0));
    fw::test::PumpUntil([&] { return !boxes.Boxes().empty(); }, 20000);
    // Kept as a time: a second box would come a timer period after the first, so the window
    // must show none in the next second and a half.
    fw::test::PumpFor(1500);
    Click(dialog, IDOK);
  });
  window.DoModal();
  ASSERT_TRUE(driver.Ran());
  EXPECT_EQ(entries, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"No scanner found.");
  EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::kWarning);
  EXPECT_GE(boxes.Boxes()[0].shownAt + 100, shownAt + 900);  // about a second after the window
}

// The update runs on a worker: while the driver holds it for seconds the window answers, with its
// three buttons disabled; the result box follows the worker's end.
TEST_F(DeviceListUpdateTest, TheWindowAnswersThroughoutAnUpdateHeldInTheDriver) {
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  DriverHold hold;
  DeviceListWindow window;
  MessageBoxAnswerer boxes;
  std::unique_ptr<fw::test::AnswerProbe> probe;
  bool entered = false;
  bool buttonsEnabled[3] = {true, true, true};
  DialogDriver driver(
      [&](HWND dialog) {
        fw::test::WaitForDeviceListRefresh(dialog);
        fw::test::WriteDriverScenario(folder, "version=0.38\r\nready=0\r\nhold=1\r\n");
        ::SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 0, 0);
        PostClick(dialog, IDC_UPDATE_FW);
        // The test pumps nothing from here: the question is answered by the box answerer's timer,
        // and only the window's own loops answer the probe.
        probe = std::make_unique<fw::test::AnswerProbe>(
            [dialog] { return dialog; }, 4000,
            [&, dialog] {
              entered = hold.Entered();
              const int ids[] = {IDOK, IDC_REFRESH, IDC_UPDATE_FW};
              for (int i = 0; i < 3; ++i) buttonsEnabled[i] = ::IsWindowEnabled(::GetDlgItem(dialog, ids[i])) != FALSE;
              hold.Release();
            });
      },
      90000);
  const INT_PTR result = window.DoModal();
  ASSERT_TRUE(probe);
  probe->Join();
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(entered);
  EXPECT_GE(probe->Sent(), 25);
  EXPECT_EQ(probe->Unanswered(), 0) << "of " << probe->Sent();
  for (bool enabled : buttonsEnabled) EXPECT_FALSE(enabled);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Update this scanner?");
  EXPECT_EQ(boxes.Boxes()[1].text, L"Update failed.");
}

// A window whose update worker meets what the test chooses.
class DeviceListWithUpdate : public fw::CSimpleDlg {
 public:
  std::function<fw::UpdateResult(int)> update;
  std::function<bool(HWND, fw::UpdateResult)> post;

 protected:
  fw::UpdateResult RunUpdate(int index) override { return update ? update(index) : CSimpleDlg::RunUpdate(index); }
  bool PostUpdateFinished(HWND window, fw::UpdateResult result) override {
    return post ? post(window, result) : CSimpleDlg::PostUpdateFinished(window, result);
  }
};

// However the worker ends (an exception of any type, its finish message lost), the window leaves
// its busy state, shows the result box and ends; an exception is journaled with the window.
TEST_F(DeviceListUpdateTest, AWorkerThatThrowsOrLosesItsFinishMessageStillEndsInTheResultBox) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  struct Case {
    const char* name;
    std::function<fw::UpdateResult(int)> update;
    bool losePost;
    const wchar_t* box;
    const char* journaled;
  };
  const Case cases[] = {
      {"standard exception", [](int) -> fw::UpdateResult { throw std::out_of_range("no such port"); }, false,
       L"Update failed.", "no such port"},
      {"other type", [](int) -> fw::UpdateResult { throw 7; }, false, L"Update failed.",
       "an exception of an unknown type"},
      {"lost finish message", [](int) { return fw::kUpdateDone; }, true, L"Update done.", nullptr},
  };
  for (const Case& test : cases) {
    const fw::test::JournalWatch journal;
    DeviceListWithUpdate window;
    window.update = test.update;
    if (test.losePost) window.post = [](HWND, fw::UpdateResult) { return false; };
    MessageBoxAnswerer boxes;
    DialogDriver driver(
        [&](HWND dialog) {
          fw::test::WaitForDeviceListRefresh(dialog);
          ::SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 0, 0);
          PostClick(dialog, IDC_UPDATE_FW);
        },
        30000);
    EXPECT_EQ(window.DoModal(), IDOK) << test.name;
    EXPECT_FALSE(driver.WatchdogFired()) << test.name;
    ASSERT_EQ(boxes.Boxes().size(), 2u) << test.name;
    EXPECT_EQ(boxes.Boxes()[1].text, test.box) << test.name;
    if (test.journaled)
      EXPECT_TRUE(journal.HasLineWith(
          {"source=window", "device list window: the update ended on an exception", test.journaled}))
          << test.name << ": " << journal.Added();
  }
}

// A click on "Update FW" that the window dispatches while it joins the ended worker starts
// nothing: one question, one update, one result box.
TEST_F(DeviceListUpdateTest, AnUpdateClickWhileTheEndedWorkerIsJoinedStartsNothing) {
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  std::atomic<int> updates{0};
  DeviceListWithUpdate window;
  window.update = [&](int) {
    ++updates;
    return fw::kUpdateDone;
  };
  window.post = [](HWND dialog, fw::UpdateResult result) {
    const bool posted = ::PostMessageW(dialog, fw::CSimpleDlg::WM_UPDATE_FINISHED, result, 0) != FALSE;
    PostClick(dialog, IDC_UPDATE_FW);
    // The window handles both while this worker has not yet ended.
    EXPECT_TRUE(fw::test::WaitForPostedMessages(dialog, 20000));
    return posted;
  };
  MessageBoxAnswerer boxes;
  DialogDriver driver(
      [&](HWND dialog) {
        fw::test::WaitForDeviceListRefresh(dialog);
        ::SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 0, 0);
        PostClick(dialog, IDC_UPDATE_FW);
      },
      30000);
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_EQ(updates.load(), 1);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Update this scanner?");
  EXPECT_EQ(boxes.Boxes()[1].text, L"Update done.");
}

// The inventory refresh runs on a worker, at the start and on Refresh: while the driver holds
// its query the window answers every probe, with its buttons disabled and its list empty, and
// clicks on Refresh and Update FW start nothing; the list is filled when the worker has ended.
class DeviceListRefreshTest : public DeviceListWindowTest {
 protected:
  void RefreshHeldInTheDriver(bool onRefresh) {
    const std::wstring folder =
        AddDriver(L"a-kx310", L"kx310_storage", onRefresh ? "version=0.38\r\n" : "version=0.38\r\nhold=1\r\n");
    AddDrive(L'E', "KX-310");
    DriverHold hold;
    DeviceListWindow window;
    MessageBoxAnswerer boxes;
    std::unique_ptr<fw::test::AnswerProbe> probe;
    bool entered = false;
    bool enabledWhileHeld = true;
    int entriesWhileHeld = -1;
    bool filled = false;
    wchar_t label[256] = {};
    DialogDriver driver(
        [&](HWND dialog) {
          if (onRefresh) {
            fw::test::WaitForDeviceListRefresh(dialog);
            fw::test::WriteDriverScenario(folder, "version=0.38\r\nhold=1\r\n");
            PostClick(dialog, IDC_REFRESH);
          }
          // The test pumps nothing from here: only the window's own loop answers the probe.
          probe = std::make_unique<fw::test::AnswerProbe>(
              [dialog] { return dialog; }, 4000,
              [&, dialog] {
                entered = hold.Entered();
                enabledWhileHeld = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK)) ||
                                   ::IsWindowEnabled(::GetDlgItem(dialog, IDC_REFRESH)) ||
                                   ::IsWindowEnabled(::GetDlgItem(dialog, IDC_UPDATE_FW));
                entriesWhileHeld = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETCOUNT, 0, 0));
                PostClick(dialog, IDC_REFRESH);  // refused while the refresh runs
                PostClick(dialog, IDC_UPDATE_FW);
                hold.Release();
                filled = fw_e2e::PollUntil(
                    [dialog] {
                      return ::IsWindowEnabled(::GetDlgItem(dialog, IDC_REFRESH)) &&
                             ::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETCOUNT, 0, 0) == 1;
                    },
                    30000);
                if (filled && ::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETTEXTLEN, 0, 0) < 256)
                  ::SendDlgItemMessageW(dialog, IDC_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(label));
                PostClick(dialog, IDOK);
              });
        },
        90000);
    EXPECT_EQ(window.DoModal(), IDOK);
    ASSERT_TRUE(probe);
    probe->Join();
    EXPECT_FALSE(driver.WatchdogFired());
    EXPECT_TRUE(entered);
    EXPECT_GE(probe->Sent(), 25);
    EXPECT_EQ(probe->Unanswered(), 0) << "of " << probe->Sent();
    EXPECT_FALSE(enabledWhileHeld);
    EXPECT_EQ(entriesWhileHeld, 0);
    EXPECT_TRUE(filled);
    EXPECT_EQ(std::wstring(label), L"Quorvel KX-310 (0.38 --> )");
    EXPECT_TRUE(boxes.Boxes().empty()) << "no update was asked for";
    EXPECT_EQ(Count(fw::test::DriverCalls(folder), "InitializeDriver"), onRefresh ? 2 : 1) << "one query a refresh";
  }
};

TEST_F(DeviceListRefreshTest, TheWindowAnswersThroughoutTheFirstRefreshHeldInTheDriver) {
  RefreshHeldInTheDriver(false);
}

TEST_F(DeviceListRefreshTest, TheWindowAnswersThroughoutARefreshClickHeldInTheDriver) { RefreshHeldInTheDriver(true); }

// The shipped catalogue holds IDS1 and none of IDS2 to IDS4 and MSG1 to MSG4: the buttons keep
// their template captions and the four boxes show the tool's own English texts.
TEST_F(DeviceListUpdateTest, MissingCatalogueTextsLeaveTheTemplateCaptionsAndTheToolsOwnBoxTexts) {
  WriteCatalogue({{L"IDS1", L"Service Tool"}});
  AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\nready=0\r\n");
  AddDrive(L'E', "KX-310");
  std::wstring quit, refresh, update;
  {
    DeviceListWindow window;
    MessageBoxAnswerer boxes;
    DialogDriver driver([&](HWND dialog) {
      quit = fw::test::WindowText(::GetDlgItem(dialog, IDOK));
      refresh = fw::test::WindowText(::GetDlgItem(dialog, IDC_REFRESH));
      update = fw::test::WindowText(::GetDlgItem(dialog, IDC_UPDATE_FW));
      fw::test::WaitForDeviceListRefresh(dialog);
      ::SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 0, 0);
      PostClick(dialog, IDC_UPDATE_FW);
    });
    EXPECT_EQ(window.DoModal(), IDOK);
    EXPECT_FALSE(driver.WatchdogFired());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, fw::CSimpleDlg::kAskBeforeUpdate);
    EXPECT_EQ(boxes.Boxes()[1].text, fw::CSimpleDlg::kUpdateFailed);
  }
  EXPECT_EQ(quit, L"Quit");
  EXPECT_EQ(refresh, L"Refresh");
  EXPECT_EQ(update, L"Update FW");
  EXPECT_EQ(fw::AfxGetApp()->GetAppName(), L"Service Tool");

  RemoveDrive(L'E');  // now nothing is listed
  DeviceListWindow empty;
  MessageBoxAnswerer boxes;
  DialogDriver driver([&](HWND dialog) {
    fw::test::PumpUntil([&] { return !boxes.Boxes().empty(); }, 5000);
    Click(dialog, IDOK);
  });
  empty.DoModal();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, fw::CSimpleDlg::kNoScannerListed);
}

}  // namespace
