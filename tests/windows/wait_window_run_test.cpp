// The update behind the wait window, whatever the timing: an update that ends at once (before
// the window exists), one that ends while the window is being created, and one that ends after
// it has shown and animated, many times over. Each run must leave no window open, and the
// window object must be freed only after its thread has left it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "../e2e/harness/wait.h"
#include "answer_probe.h"
#include "app/wait_window_run.h"
#include "dialog_driver.h"
#include "discovery/refresh.h"
#include "driver_hold.h"
#include "service_window_fixture.h"
#include "ui/resources/resource.h"
#include "ui/wait_dlg.h"
#include "update/journaled_update.h"
#include "virtual_clock.h"
#include "win/win_app.h"

namespace {

// Ends the test process if a run hangs: a stuck modal loop fails in seconds, not at the suite's
// time-out.
class Watchdog {
 public:
  explicit Watchdog(DWORD milliseconds, const char* what) : m_what(what), m_milliseconds(milliseconds) {
    m_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = ::CreateThread(nullptr, 0, &Watchdog::Main, this, 0, nullptr);
  }
  ~Watchdog() {
    ::SetEvent(m_stop);
    ::WaitForSingleObject(m_thread, INFINITE);
    ::CloseHandle(m_thread);
    ::CloseHandle(m_stop);
  }

 private:
  static DWORD WINAPI Main(LPVOID parameter) {
    auto* self = static_cast<Watchdog*>(parameter);
    if (::WaitForSingleObject(self->m_stop, self->m_milliseconds) == WAIT_TIMEOUT) {
      std::fprintf(stderr, "watchdog: %s did not end\n", self->m_what);
      std::fflush(stderr);
      ::TerminateProcess(::GetCurrentProcess(), 3);
    }
    return 0;
  }
  const char* m_what;
  DWORD m_milliseconds;
  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
};

// Dialog windows ("#32770") of other threads of this process that carry the wait window's bar.
struct WaitWindows {
  int count = 0;
  HWND last = nullptr;
};
WaitWindows FindWaitWindows() {
  WaitWindows found;
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, L"#32770", nullptr)) != nullptr) {
    DWORD process = 0;
    const DWORD thread = ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId() || thread == ::GetCurrentThreadId()) continue;
    if (!::GetDlgItem(window, IDC_PROGRESS)) continue;
    ++found.count;
    found.last = window;
  }
  return found;
}

enum class UpdateEnds { kAtOnce, kWhileTheWindowIsCreated, kAfterTheWindowHasAnimated };

const char* Name(UpdateEnds when) {
  switch (when) {
    case UpdateEnds::kAtOnce:
      return "at once";
    case UpdateEnds::kWhileTheWindowIsCreated:
      return "while the window is created";
    case UpdateEnds::kAfterTheWindowHasAnimated:
      return "after the window has animated";
  }
  return "?";
}

class WaitWindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(fw::g_pWaitDlg.load(), nullptr); }
  fw_sim::VirtualClock m_clock;  // the 10 ms head start passes at once
  fw::ScopedClockOverride m_useClock{m_clock};
  int m_app = 0;  // stands in for the application object: only its address is passed
};

TEST_F(WaitWindowRunTest, NoWindowOutlivesTheUpdateAndTheObjectIsFreedOnlyAfterItsThreadLeftIt) {
  Watchdog watchdog(300000, "the wait window runs");
  const UpdateEnds order[] = {UpdateEnds::kAtOnce, UpdateEnds::kWhileTheWindowIsCreated,
                              UpdateEnds::kAfterTheWindowHasAnimated};
  int windowSeenDuringUpdate[3] = {0, 0, 0};
  for (int round = 0; round < 60; ++round) {
    for (UpdateEnds when : order) {
      HWND seen = nullptr;
      const fw::UpdateResult expected = fw::UpdateResult(1 + (round % 7));
      const fw::WaitWindowRunResult run =
          fw::RunBehindWaitWindow(reinterpret_cast<fw::CWinApp*>(&m_app), [&]() -> fw::UpdateResult {
            // The object exists before the update starts, so a close request cannot get lost.
            EXPECT_NE(fw::g_pWaitDlg.load(), nullptr);
            if (when == UpdateEnds::kWhileTheWindowIsCreated) {
              // Ends as soon as the dialog window exists, before or while it initialises.
              EXPECT_TRUE(fw_e2e::PollUntil([] { return FindWaitWindows().count != 0; }, 20000, 0));
            } else if (when == UpdateEnds::kAfterTheWindowHasAnimated) {
              HWND window = nullptr;
              EXPECT_TRUE(fw_e2e::PollUntil(
                  [&] { return (window = FindWaitWindows().last) != nullptr && ::IsWindowVisible(window); }, 20000, 1));
              // A few timer steps: the bar's position, read after a round trip to its thread.
              fw::CWaitDlg* dialog = fw::g_pWaitDlg.load();
              EXPECT_TRUE(fw_e2e::PollUntil(
                  [&] {
                    ::SendMessageW(window, WM_NULL, 0, 0);
                    return dialog->m_ctrlProgress.GetPosition() >= 3;
                  },
                  20000, 1));
            }
            seen = FindWaitWindows().last;
            return expected;
          });
      const std::string what = std::string(Name(when)) + ", round " + std::to_string(round);
      EXPECT_EQ(run.result, expected) << what;
      EXPECT_TRUE(run.bWindowObjectDeleted) << what;
      EXPECT_EQ(fw::g_pWaitDlg.load(), nullptr) << what;
      EXPECT_EQ(FindWaitWindows().count, 0) << what;
      if (seen) {
        EXPECT_FALSE(::IsWindow(seen)) << what;
        ++windowSeenDuringUpdate[int(when)];
      }
    }
  }
  // The three orders really happened: windows existed during the later two updates.
  EXPECT_EQ(windowSeenDuringUpdate[int(UpdateEnds::kWhileTheWindowIsCreated)], 60);
  EXPECT_EQ(windowSeenDuringUpdate[int(UpdateEnds::kAfterTheWindowHasAnimated)], 60);
  // And the first: an update that ends at once ends, at least now and then, before its window
  // is there.
  EXPECT_LT(windowSeenDuringUpdate[int(UpdateEnds::kAtOnce)], 60) << "the window was there every time";
}

TEST_F(WaitWindowRunTest, AnUpdateThatThrowsStillClosesTheWindowAndFreesTheObject) {
  Watchdog watchdog(60000, "the throwing update");
  bool thrown = false;
  try {
    fw::RunBehindWaitWindow(reinterpret_cast<fw::CWinApp*>(&m_app),
                            []() -> fw::UpdateResult { throw std::runtime_error("update failed"); });
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(fw::g_pWaitDlg.load(), nullptr);
  EXPECT_EQ(FindWaitWindows().count, 0);
}

TEST_F(WaitWindowRunTest, WithoutAnApplicationObjectNoWindowIsMadeAndTheUpdateStillRuns) {
  Watchdog watchdog(60000, "the run without application object");
  bool ran = false;
  const fw::WaitWindowRunResult run = fw::RunBehindWaitWindow(nullptr, [&]() -> fw::UpdateResult {
    ran = true;
    EXPECT_EQ(fw::g_pWaitDlg.load(), nullptr);
    return fw::kUpdateStorageFailed;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(run.result, fw::kUpdateStorageFailed);
  EXPECT_TRUE(run.bWindowObjectDeleted);
}

// The guided run updates on its own thread behind the wait window, which runs on a thread of its
// own: while the driver holds the update for seconds, the wait window keeps answering.
class WaitWindowAnswerTest : public fw::test::ServiceWindowTest {};

TEST_F(WaitWindowAnswerTest, TheWaitWindowAnswersThroughoutAnUpdateHeldInTheDriver) {
  Watchdog watchdog(90000, "the held update behind the wait window");
  const std::wstring folder = AddDriver(L"a-kx310", L"kx310_storage", "version=0.38\r\n");
  AddDrive(L'E', "KX-310");
  fw::RefreshDevices(L"");  // as the windows do: no model list
  ASSERT_EQ(fw::g_arrDevices.GetSize(), 1);
  fw::test::WriteDriverScenario(folder, "version=0.38\r\nready=0\r\nhold=1\r\n");
  fw::test::DriverHold hold;
  bool entered = false;
  fw::test::AnswerProbe probe([] { return FindWaitWindows().last; }, 3000,
                              [&] {
                                entered = hold.Entered();
                                hold.Release();
                              });
  const fw::WaitWindowRunResult run = fw::RunBehindWaitWindow(
      &m_app, [] { return fw::RunJournaledUpdate(fw::kGuidedMode, fw::UpdatePath::kDriver, 0); });
  probe.Join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(run.result, fw::kUpdateCardNotReady);
  EXPECT_TRUE(run.bWindowObjectDeleted);
  EXPECT_GE(probe.Sent(), 20);
  EXPECT_EQ(probe.Unanswered(), 0) << "of " << probe.Sent();
}

}  // namespace
