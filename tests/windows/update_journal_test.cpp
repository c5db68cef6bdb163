// The update journal in the user's local application data: lines, the cap, and the failures
// that reach it from outside an update attempt.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "dialog_driver.h"
#include "journal/journal_line.h"
#include "app/window_failure_journal.h"
#include "journal/update_journal.h"
#include "win/window_failure.h"
#include "journal_watch.h"
#include "test_files.h"
#include "ui/resources/resource.h"
#include "win/dialog.h"

namespace {

using fw::test::JournalWatch;

TEST(UpdateJournal, LivesInTheLocalApplicationData) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  EXPECT_EQ(fw::UpdateJournalPath(), std::wstring(local) + L"\\Quorvel Firmware Tool\\update-log.txt");
}

TEST(UpdateJournal, AttemptLineCarriesEveryFieldAndTheSystemErrorText) {
  const JournalWatch watch;
  fw::UpdateJournalEntry entry;
  entry.strMode = L"main window";
  entry.strPath = L"driver";
  entry.strModel = L"Quorvel KX-310 \u66f4\u65b0";  // non-ASCII goes out as UTF-8
  entry.strDrive = L"E:";
  entry.strInstalledVersion = L"0.30";
  entry.strPackageVersion = L"0.32";
  entry.result = fw::kUpdateDriverNotLoaded;
  entry.strFailedStep = L"load the driver";
  entry.systemError = ERROR_MOD_NOT_FOUND;
  ASSERT_TRUE(fw::JournalUpdateAttempt(entry));
  const std::string line = watch.Added();
  EXPECT_NE(line.find("\tupdate\tmode=main window\tpath=driver\tmodel=Quorvel KX-310 \xE6\x9B\xB4\xE6\x96\xB0\t"
                      "drive=E:\tinstalled=0.30\tpackage=0.32\tresult=4 driver not loaded\tstep=load the driver\t"
                      "error=126 "),
            std::string::npos)
      << line;
  EXPECT_GT(line.size(), line.find("error=126 ") + 10) << "the system's text of the error follows its number";
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";

  entry.result = fw::kUpdateDone;
  const JournalWatch success;
  ASSERT_TRUE(fw::JournalUpdateAttempt(entry));
  EXPECT_NE(success.Added().find("result=1 done\r\n"), std::string::npos) << "no step or error after a success";
}

TEST(UpdateJournal, GrownPastItsCapKeepsTheNewestHalfFromALineStart) {
  const std::wstring path = fw::UpdateJournalPath();
  std::string old;
  for (int i = 0; old.size() < fw::kJournalCapBytes; ++i) old += "old line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(fw::test::WriteText(path, old));
  ASSERT_TRUE(fw::JournalFailure(L"test", L"after the cap", 0));
  const std::string kept = fw::test::ReadText(path);
  EXPECT_LE(kept.size(), fw::kJournalCapBytes / 2 + 200);
  EXPECT_EQ(kept.compare(0, 9, "old line "), 0) << "starts at a whole line";
  EXPECT_NE(kept.find("\tfailure\tsource=test\twhat=after the cap\terror=0"), std::string::npos);
  const std::string newestOld = old.substr(old.rfind("old line "));
  EXPECT_NE(kept.find(newestOld), std::string::npos) << "the newest old lines stay";
}

// A dialog whose handler throws.
class ThrowingDialog : public fw::CDialog {
 public:
  ThrowingDialog() : CDialog(IDD_WAIT_DIALOG) {}
  BOOL OnInitDialog() override { throw std::runtime_error("init failed on purpose"); }
};

TEST(UpdateJournal, ExceptionInAWindowEndsItAndIsJournaled) {
  fw::InstallWindowFailureJournal();  // as the application does at start
  const JournalWatch watch;
  fw::test::DialogDriver driver([](HWND dialog) { ::EndDialog(dialog, IDCANCEL); }, 10000);
  ThrowingDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(driver.WatchdogFired());
  EXPECT_NE(
      watch.Added().find("\tfailure\tsource=window\twhat=dialog 105 ended on message 0x0110: init failed on purpose"),
      std::string::npos)
      << watch.Added();
  fw::InstallWindowFailureReporter(nullptr);
}

}  // namespace
