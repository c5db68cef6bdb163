// The window framework's ways out: a window that cannot be created, a handler that throws, a
// worker's finish message that cannot be posted, the wait for a worker that keeps the thread's
// windows answering, and the catch around the whole run of the tool. What they report goes to
// the update journal through the reporter the application installs.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "../e2e/harness/wait.h"
#include "app/run_application.h"
#include "app/window_failure_journal.h"
#include "dialog_driver.h"
#include "journal_watch.h"
#include "ui/resources/resource.h"
#include "win/dialog.h"
#include "win/finish_message.h"
#include "win/handles.h"
#include "win/window_failure.h"
#include "win/worker_thread.h"
#include "window_pump.h"

namespace {

using fw::test::JournalWatch;

class WindowFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { fw::InstallWindowFailureJournal(); }
  void TearDown() override { fw::InstallWindowFailureReporter(nullptr); }
};

constexpr UINT kNoSuchTemplate = 9999;

TEST_F(WindowFrameworkTest, AWindowThatCannotBeCreatedIsJournaledAndGivesMinusOne) {
  const JournalWatch journal;
  fw::CDialog dialog(kNoSuchTemplate);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(journal.HasLineWith({"source=window", "dialog 9999 could not be created", "error="})) << journal.Added();
}

// A window whose first message handler throws what the test chooses.
class ThrowingWindow : public fw::CDialog {
 public:
  explicit ThrowingWindow(std::function<void()> thrower) : CDialog(IDD_SIMPLE_DIALOG), m_thrower(std::move(thrower)) {}

 protected:
  BOOL OnInitDialog() override {
    m_thrower();
    return TRUE;
  }

 private:
  std::function<void()> m_thrower;
};

TEST_F(WindowFrameworkTest, AHandlerThatThrowsEndsItsWindowWithOneJournalLineNamingWhatWasThrown) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    const char* journaled;
  };
  const Case cases[] = {
      {"standard", [] { throw std::runtime_error("the list broke"); }, "the list broke"},
      {"narrow text", [] { throw "a thrown text"; }, "a thrown text"},
      {"other type", [] { throw 42; }, "an exception of an unknown type"},
  };
  for (const Case& test : cases) {
    const JournalWatch journal;
    ThrowingWindow window(test.thrower);
    EXPECT_EQ(window.DoModal(), -1) << test.name;
    EXPECT_TRUE(journal.HasLineWith({"source=window", "dialog 103 ended on message 0x0110", test.journaled}))
        << test.name << ": " << journal.Added();
    EXPECT_FALSE(journal.HasLineWith({"could not be created"})) << test.name;  // not taken for a second failure
  }
}

TEST_F(WindowFrameworkTest, AFinishMessageThatCannotBePostedIsReportedAndSaysSo) {
  const HWND gone = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ::DestroyWindow(gone);
  const JournalWatch journal;
  EXPECT_FALSE(fw::PostFinishMessage(gone, WM_APP + 2, 1));
  EXPECT_TRUE(journal.HasLineWith({"source=window", "finish message", "could not be posted", "error=1400"}))
      << journal.Added();

  // A window that is there gets it.
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(fw::PostFinishMessage(window, WM_APP + 2, 7));
  MSG message{};
  EXPECT_TRUE(::PeekMessageW(&message, window, WM_APP + 2, WM_APP + 2, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  ::DestroyWindow(window);
}

// The worker sends to a window of the waiting thread and can only end once it is answered: a
// wait that does not pump would never end (the guard thread ends the test if it hangs). The
// window's handling of a later message joins the same worker again, as a nested handler can.
fw::CWorkerThread* g_joinedWorker = nullptr;
bool g_innerJoined = false;
std::atomic<bool> g_innerJoinEntered{false};
constexpr UINT kWorkerAsks = WM_APP + 5;
constexpr UINT kJoinAgain = WM_APP + 6;

LRESULT CALLBACK JoiningWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWorkerAsks) {
    ::PostMessageW(window, kJoinAgain, 0, 0);  // handled by the outer wait's pump
    return 1;
  }
  if (message == kJoinAgain) {
    g_innerJoinEntered = true;
    g_innerJoined = g_joinedWorker->JoinPumping();
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WindowFrameworkTest, APumpingJoinAnswersTheWorkersMessagesAndMayBeReentered) {
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&JoiningWindowProc));
  fw::CWorkerThread worker;
  g_joinedWorker = &worker;
  g_innerJoined = false;
  g_innerJoinEntered = false;
  int answered = 0;
  fw::KernelHandle guardStop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread guard([&] {
    if (::WaitForSingleObject(guardStop.Get(), 20000) == WAIT_TIMEOUT) ::TerminateProcess(::GetCurrentProcess(), 3);
  });
  ASSERT_TRUE(worker.Start([&] {
    answered = static_cast<int>(::SendMessageW(window, kWorkerAsks, 0, 0));
    fw_e2e::PollUntil([] { return g_innerJoinEntered.load(); }, 15000, 1);  // ends while the nested join waits
  }));
  EXPECT_TRUE(worker.JoinPumping());
  ::SetEvent(guardStop.Get());
  guard.join();
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(g_innerJoined);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_TRUE(worker.JoinPumping());  // nothing left to wait for
  ::DestroyWindow(window);
}

// The application whose mode throws.
class ThrowingApp : public fw::CKX_FWApp {
 public:
  explicit ThrowingApp(std::function<void()> thrower) : m_thrower(std::move(thrower)) {}
  BOOL InitInstance() override {
    m_thrower();
    return FALSE;
  }

 private:
  std::function<void()> m_thrower;
};

TEST_F(WindowFrameworkTest, WhateverEscapesAModeEndsTheRunWithAStartUpLineAndExitCodeOne) {
  {
    const JournalWatch journal;
    ThrowingApp app([] { throw std::length_error("the inventory grew too long"); });
    EXPECT_EQ(fw::RunApplication(app), 1);
    EXPECT_TRUE(journal.HasLineWith({"source=start-up", "a mode ended on an exception", "the inventory grew too long"}))
        << journal.Added();
  }
  {
    const JournalWatch journal;
    ThrowingApp app([] { throw 3.5; });
    EXPECT_EQ(fw::RunApplication(app), 1);
    EXPECT_TRUE(journal.HasLineWith({"source=start-up", "an exception of an unknown type"})) << journal.Added();
  }
  {
    const JournalWatch journal;
    ThrowingApp app([] {});
    app.SetExitCode(4);
    EXPECT_EQ(fw::RunApplication(app), 4);  // a mode that returns keeps its own exit code
    EXPECT_EQ(journal.Added(), "");
  }
}

}  // namespace
