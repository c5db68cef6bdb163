// The update journal in the user's local application data: lines, the cap, and the failures
// that reach it from outside an update attempt.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "dialog_driver.h"
#include "folder_link.h"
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
  entry.resultCode = 4;
  entry.strResultName = "driver not loaded";
  entry.failure = {L"load the driver", ERROR_MOD_NOT_FOUND};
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

  entry.resultCode = 1;
  entry.strResultName = "done";
  entry.bSucceeded = true;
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

// The user's local application data pointed elsewhere for one test: the shell takes it from the
// user's shell folders in the registry.
class ScopedLocalAppData {
 public:
  explicit ScopedLocalAppData(const std::wstring& folder) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key,
                      nullptr);
    DWORD size = sizeof m_old;
    m_hadOld =
        ::RegQueryValueExW(m_key, kValue, nullptr, &m_oldType, reinterpret_cast<BYTE*>(m_old), &size) == ERROR_SUCCESS;
    Set(REG_SZ, folder.c_str());
  }
  ~ScopedLocalAppData() {
    if (m_hadOld)
      Set(m_oldType, m_old);
    else
      ::RegDeleteValueW(m_key, kValue);
    ::RegCloseKey(m_key);
  }

 private:
  static constexpr wchar_t kShellFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr wchar_t kValue[] = L"Local AppData";
  void Set(DWORD type, const wchar_t* text) {
    ::RegSetValueExW(m_key, kValue, 0, type, reinterpret_cast<const BYTE*>(text),
                     DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
  }
  HKEY m_key = nullptr;
  wchar_t m_old[MAX_PATH] = {};
  DWORD m_oldType = REG_EXPAND_SZ;
  bool m_hadOld = false;
};

// The tool may run elevated: a journal folder that is a junction or symbolic link (made by
// make_journal_link.py, fixture folder_links, where the system cannot make one) would let it
// write where the user may not. Such a folder receives nothing.
TEST(UpdateJournal, FolderThatIsALinkReceivesNothing) {
  const std::wstring links = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring home = links + L"\\journal-home", outside = links + L"\\journal-outside";
  const std::wstring link = fw::test::FolderLinkInside(home, L"Quorvel Firmware Tool", outside);
  ASSERT_FALSE(link.empty()) << "run the folder_links fixture first";
  {
    const ScopedLocalAppData redirected(home);
    ASSERT_EQ(fw::UpdateJournalPath(), link + L"\\update-log.txt");
    EXPECT_FALSE(fw::JournalFailure(L"test", L"through a link", 0));
    fw::UpdateJournalEntry entry;
    entry.resultCode = 1;
    entry.strResultName = "done";
    entry.bSucceeded = true;
    EXPECT_FALSE(fw::JournalUpdateAttempt(entry));
  }
  EXPECT_FALSE(fw::test::Exists(outside + L"\\update-log.txt"));

  // The same redirection onto a plain folder writes: the refusal above was the link's.
  const std::wstring plain = links + L"\\journal-plain";
  fw::test::RemoveTree(plain);
  {
    const ScopedLocalAppData redirected(plain);
    ::CreateDirectoryW(plain.c_str(), nullptr);
    EXPECT_TRUE(fw::JournalFailure(L"test", L"into a plain folder", 0));
    EXPECT_NE(fw::test::ReadText(plain + L"\\Quorvel Firmware Tool\\update-log.txt").find("into a plain folder"),
              std::string::npos);
  }
  fw::test::RemoveTree(plain);
  EXPECT_EQ(fw::UpdateJournalPath().rfind(home, 0), std::wstring::npos) << "the registry value was restored";
}

// A journal file with a second name (a hard link the user made to a file elsewhere, one the user
// may not change) receives nothing, neither a line nor the cut to its newest half: the elevated
// tool would append to, or cut, that other file.
TEST(UpdateJournal, AFileWithAnotherHardLinkReceivesNothing) {
  fw::test::ScratchFolder scratch(L"journal-hard-link");
  const std::wstring home = scratch / L"home";
  ASSERT_TRUE(::CreateDirectoryW(home.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((home + L"\\Quorvel Firmware Tool").c_str(), nullptr));
  const std::wstring elsewhere = scratch / L"system-file.txt";
  const std::string content(fw::kJournalCapBytes, 'k');  // a full one: the next line would cut it
  ASSERT_TRUE(fw::test::WriteText(elsewhere, content));
  const ScopedLocalAppData redirected(home);
  ASSERT_TRUE(::CreateHardLinkW(fw::UpdateJournalPath().c_str(), elsewhere.c_str(), nullptr)) << ::GetLastError();
  EXPECT_FALSE(fw::JournalFailure(L"test", L"through a hard link", 0));
  EXPECT_EQ(fw::test::ReadText(elsewhere), content);
  // Once it has a name of its own again, the journal is written.
  ASSERT_TRUE(::DeleteFileW(elsewhere.c_str()));
  EXPECT_TRUE(fw::JournalFailure(L"test", L"one name", 0));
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
