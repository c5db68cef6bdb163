// The watcher of unattended runs must see what a program shows: here the sample program's
// message box and dialog, each once, with the process that showed it.
#include <gtest/gtest.h>

#include <string>

#include "dialog_actions.h"
#include "process.h"
#include "sample_dialog_app.h"
#include "test_support.h"
#include "wait.h"
#include "window_finder.h"
#include "window_watcher.h"

namespace {

using namespace fw_e2e;

HWND WaitForCaption(DWORD pid, const std::wstring& caption) {
  WindowQuery query;
  query.processIds = {pid};
  query.captionEquals = caption;
  return WaitForWindow(query, fw_e2e_test::kWaitMs);
}

// At least two listings made from now on, so one began after the window was up.
bool TwoMoreListings(const WindowWatcher& watcher) {
  const int from = watcher.Listings();
  return PollUntil([&] { return watcher.Listings() >= from + 2; }, 30000, 10);
}

// Named as the display-bound self-tests are, so it runs among them (e2e_harness_tests.SampleDialogRun).
TEST(SampleDialogRun, WindowWatcherFindsEveryWindowOfTheWatchedProgram) {
  auto app = Process::Start(
      JoinCommandLine({fw_e2e_test::SiblingProgram(L"sample_dialog_app.exe"), L"--message", L"Watched"}));
  ASSERT_TRUE(app);
  WindowWatcher watcher(*app);
  HWND box = WaitForCaption(app->Id(), sample_app::kMessageCaption);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(TwoMoreListings(watcher));  // while it is up
  ASSERT_TRUE(PressEnter(box));
  HWND dialog = WaitForCaption(app->Id(), std::wstring(sample_app::kCaptionPrefix) + L"1");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(TwoMoreListings(watcher));
  ASSERT_TRUE(PressEscape(dialog));
  ASSERT_TRUE(app->WaitForExit(fw_e2e_test::kWaitMs));
  const std::vector<WatchedWindow> found = watcher.Stop();
  EXPECT_GT(watcher.Listings(), 2);
  std::vector<std::wstring> captions;
  for (const WatchedWindow& window : found) {
    EXPECT_EQ(window.processId, app->Id()) << window.Describe();
    captions.push_back(window.caption);
  }
  EXPECT_EQ(captions,
            (std::vector<std::wstring>{sample_app::kMessageCaption, std::wstring(sample_app::kCaptionPrefix) + L"1"}));
}

}  // namespace
