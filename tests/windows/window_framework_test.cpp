// The window framework's ways out: a window that cannot be created, a handler that throws, a
// worker's finish message that cannot be posted, a worker's reply that comes before its thread
// has ended or never comes, a worker that cannot start, and the catch around the whole run of
// the tool. What they report goes to
// the update journal through the reporter the application installs.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "app/run_application.h"
#include "app/window_failure_journal.h"
#include "dialog_driver.h"
#include "journal_watch.h"
#include "ui/resources/resource.h"
#include "win/dialog.h"
#include "win/finish_message.h"
#include "win/handles.h"
#include "win/message_pump.h"
#include "win/window_failure.h"
#include "win/window_worker.h"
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

// A window's worker replies by a posted message, and the reply's handler finishes the step only
// once the thread has ended, without ever waiting for it: a reply handled while the thread is
// still returning leaves the step open, and the worker's watch comes back for it, as it does for
// a reply that never came. A second start while a step is open is refused with its cause.
constexpr UINT kWorkerReply = WM_APP + 7;
constexpr UINT_PTR kWorkerWatch = 4;
fw::CWindowWorker* g_replyWorker = nullptr;
int g_repliesWhileReturning = 0;
int g_stepsFinished = 0;
int g_stepsFinishedByWatch = 0;

LRESULT CALLBACK ReplyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWorkerReply) {
    if (g_replyWorker->Take())
      ++g_stepsFinished;
    else
      ++g_repliesWhileReturning;
    return 0;
  }
  if (message == WM_TIMER && g_replyWorker->OnWatchTimer(wParam)) {
    if (g_replyWorker->Take()) {
      ++g_stepsFinished;
      ++g_stepsFinishedByWatch;
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WindowFrameworkTest, AWorkersStepFinishesOnItsReplyOnceItsThreadHasEndedWithoutTheWindowWaiting) {
  const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplyWindowProc));
  fw::CWindowWorker worker(kWorkerWatch);
  g_replyWorker = &worker;
  g_repliesWhileReturning = g_stepsFinished = g_stepsFinishedByWatch = 0;
  fw::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));

  // The reply comes while its thread still has work left: the window goes on answering.
  ASSERT_FALSE(worker
                   .Start(window,
                          [&] {
                            ::PostMessageW(window, kWorkerReply, 0, 0);
                            ::WaitForSingleObject(release.Get(), 20000);
                          })
                   .Failed());
  ASSERT_TRUE(fw::test::PumpUntil([] { return g_repliesWhileReturning == 1; }, 20000));
  EXPECT_TRUE(worker.Pending());
  EXPECT_EQ(g_stepsFinished, 0);
  const fw::StepFailure refused = worker.Start(window, [] {});
  EXPECT_TRUE(refused.Failed());
  EXPECT_EQ(refused.systemError, static_cast<std::uint32_t>(ERROR_BUSY));
  ::SetEvent(release.Get());
  ASSERT_TRUE(fw::test::PumpUntil([] { return g_stepsFinished == 1; }, 20000));
  EXPECT_EQ(g_stepsFinishedByWatch, 1);
  EXPECT_FALSE(worker.Pending());
  EXPECT_FALSE(worker.Take());  // a late duplicate finds the step done

  // A reply that never comes: the watch finishes the step.
  ASSERT_FALSE(worker.Start(window, [] {}).Failed());
  ASSERT_TRUE(fw::test::PumpUntil([] { return g_stepsFinished == 2; }, 20000));
  EXPECT_EQ(g_stepsFinishedByWatch, 2);
  EXPECT_FALSE(worker.Pending());
  ::DestroyWindow(window);
}

TEST_F(WindowFrameworkTest, AWorkerThatCannotStartSaysWhyAndRunsNothing) {
  fw::CWorkerThread thread;
  fw::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_FALSE(thread.Start([&] { ::WaitForSingleObject(release.Get(), 20000); }).Failed());
  std::atomic<bool> secondRan{false};
  const fw::StepFailure failure = thread.Start([&] { secondRan = true; });
  EXPECT_TRUE(failure.Failed());
  EXPECT_FALSE(failure.strStep.empty());
  EXPECT_EQ(failure.systemError, static_cast<std::uint32_t>(ERROR_BUSY));
  ::SetEvent(release.Get());
  EXPECT_TRUE(thread.Join(20000));
  EXPECT_FALSE(secondRan);
  EXPECT_FALSE(thread.Start([&] { secondRan = true; }).Failed());  // once joined, it starts again
  EXPECT_TRUE(thread.Join(20000));
  EXPECT_TRUE(secondRan);
}

// The pump used outside a thread's own loop serves a dialog's keys as the dialog's loop does
// (Tab moves to the next control) and leaves a WM_QUIT for the loop that owns it.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(WindowFrameworkTest, TheQueuePumpServesADialogsKeysAndLeavesTheQuitForItsLoop) {
  const HWND dialog = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SIMPLE_DIALOG), nullptr,
                                           &PlainDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ::ShowWindow(dialog, SW_SHOW);
  const HWND list = ::GetDlgItem(dialog, IDC_LIST);
  ::SetFocus(list);
  ASSERT_EQ(::GetFocus(), list);
  ::PostMessageW(list, WM_KEYDOWN, VK_TAB, 1);
  ::PostQuitMessage(7);
  fw::DispatchQueuedMessages();
  EXPECT_EQ(::GetFocus(), ::GetNextDlgTabItem(dialog, list, FALSE));
  EXPECT_NE(::GetFocus(), list);
  MSG quit{};
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 7u);
  ::DestroyWindow(dialog);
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
