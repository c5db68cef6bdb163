// The update journal in the user's local application data: lines, the cap, and the failures
// that reach it from outside an update attempt.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

#include "dialog_driver.h"
#include "folder_link.h"
#include "journal/journal_file.h"
#include "journal/journal_folder_acl.h"
#include "journal/journal_line.h"
#include "app/window_failure_journal.h"
#include "journal/update_journal.h"
#include "win/window_failure.h"
#include "journal_watch.h"
#include "test_files.h"
#include "ui/resources/resource.h"
#include "win/dialog.h"
#include "win/handles.h"
#include "win/process_elevation.h"
#include "scoped_variable.h"

namespace {

using fw::test::JournalWatch;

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
// user's shell folders in the registry ("User Shell Folders", and "Shell Folders" before it).
class ScopedLocalAppData {
 public:
  explicit ScopedLocalAppData(const std::wstring& folder, const wchar_t* key = kUserShellFolders) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key, nullptr);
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
  static constexpr wchar_t kUserShellFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

 private:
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

std::wstring KnownFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  return SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) ? folder : L"";
}

// An elevated run keeps its journal in the system's program data; a run without elevation in the
// user's local application data, as before. The user's shell folders and environment (which
// HKCU\Environment feeds into every process the user starts, elevated ones too) move only the
// latter. (Wine runs every program elevated.)
TEST(UpdateJournal, AnElevatedRunsJournalLiesInTheSystemsProgramData) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  const std::wstring programData = KnownFolder(CSIDL_COMMON_APPDATA);
  ASSERT_FALSE(programData.empty());
  const std::wstring elevatedPath = programData + L"\\Quorvel Firmware Tool\\update-log.txt";
  EXPECT_EQ(fw::UpdateJournalPath(false), std::wstring(local) + L"\\Quorvel Firmware Tool\\update-log.txt");
  EXPECT_EQ(fw::UpdateJournalPath(true), elevatedPath);
  ASSERT_TRUE(fw::RunsElevated()) << "Wine runs every program elevated";
  EXPECT_EQ(fw::UpdateJournalPath(), elevatedPath);

  fw::test::ScratchFolder user(L"journal-user-roots");
  for (const wchar_t* key : {ScopedLocalAppData::kUserShellFolders, ScopedLocalAppData::kShellFolders}) {
    const ScopedLocalAppData shellFolder(user.Path(), key);
    const fw::test::ScopedVariable localVariable(L"LOCALAPPDATA", user.Path().c_str());
    const fw::test::ScopedVariable programDataVariable(L"ProgramData", user.Path().c_str());
    const fw::test::ScopedVariable allUsers(L"ALLUSERSPROFILE", user.Path().c_str());
    EXPECT_EQ(fw::UpdateJournalPath(true), elevatedPath);
    EXPECT_EQ(fw::UpdateJournalPath(), elevatedPath);
    const JournalWatch watch;
    EXPECT_TRUE(fw::JournalFailure(L"test", L"with the user's roots pointed elsewhere", 0));
    EXPECT_NE(watch.Added().find("with the user's roots pointed elsewhere"), std::string::npos);
  }
  EXPECT_TRUE(fw::test::ListTree(user.Path()).empty()) << "nothing was written where the user pointed";
}

// Who may do what in the journal folder of an elevated run, asked of its descriptor in memory
// (Wine stores no descriptor with a file, so the folder itself cannot tell): Users read it, and
// may not add, write, delete or change its list; Administrators may do everything.
TEST(UpdateJournal, OnlyAdministratorsChangeTheElevatedJournalFolder) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(fw::JournalFolderDescriptorText().c_str(),
                                                                     SDDL_REVISION_1, &raw, nullptr));
  const fw::LocalMemory descriptor(raw);
  HANDLE process = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
  const fw::KernelHandle processToken(process);
  // The user as a program without elevation has it: Administrators for denying only.
  BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof administrators;
  ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  SID_AND_ATTRIBUTES disabled{administrators, 0};
  HANDLE restricted = nullptr;
  ASSERT_TRUE(::CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
  const fw::KernelHandle limitedPrimary(restricted);
  HANDLE impersonation = nullptr;
  ASSERT_TRUE(::DuplicateToken(restricted, SecurityImpersonation, &impersonation));
  const fw::KernelHandle limited(impersonation);
  ASSERT_TRUE(::DuplicateToken(process, SecurityImpersonation, &impersonation));
  const fw::KernelHandle administrator(impersonation);

  const auto allowed = [&](const fw::KernelHandle& token, DWORD rights) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL status = FALSE;
    EXPECT_TRUE(
        ::AccessCheck(descriptor.Get(), token.Get(), rights, &mapping, &privileges, &privilegesSize, &granted, &status))
        << ::GetLastError();
    return status != FALSE;
  };
  struct Case {
    const char* what;
    DWORD rights;
    bool user, admin;
  };
  const Case cases[] = {
      {"read and list", FILE_GENERIC_READ | FILE_LIST_DIRECTORY | FILE_TRAVERSE, true, true},
      {"add a file", FILE_ADD_FILE, false, true},
      {"add a folder", FILE_ADD_SUBDIRECTORY, false, true},
      {"write", FILE_GENERIC_WRITE, false, true},
      {"delete", DELETE, false, true},
      {"delete an entry", FILE_DELETE_CHILD, false, true},
      {"change the list", WRITE_DAC, false, true},
      {"take ownership", WRITE_OWNER, false, true},
      {"everything", FILE_ALL_ACCESS, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowed(limited, c.rights), c.user) << c.what << " (user)";
    EXPECT_EQ(allowed(administrator, c.rights), c.admin) << c.what << " (administrator)";
  }
}

// The tool may run elevated: a journal folder that is a junction or symbolic link (made by
// make_named_link.py, fixture folder_links, where the system cannot make one) would let it
// write where the user may not. Such a folder receives nothing, in either place.
TEST(UpdateJournal, FolderThatIsALinkReceivesNothing) {
  const std::wstring links = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring home = links + L"\\journal-home", outside = links + L"\\journal-outside";
  const std::wstring link = fw::test::FolderLinkInside(home, L"Quorvel Firmware Tool", outside);
  ASSERT_FALSE(link.empty()) << "run the folder_links fixture first";
  const std::wstring plain = links + L"\\journal-plain";
  for (const bool elevated : {false, true}) {
    const fw::StepFailure refused = fw::AppendJournalLineIn(home, elevated, "through a link\r\n");
    EXPECT_EQ(refused.strStep, L"the journal folder is a link, or not of its kind") << elevated;
    EXPECT_EQ(refused.systemError, DWORD(ERROR_REPARSE_TAG_MISMATCH)) << elevated;
    EXPECT_FALSE(fw::test::Exists(outside + L"\\update-log.txt")) << elevated;

    // The same onto a plain folder writes: the refusal above was the link's.
    fw::test::RemoveTree(plain);
    ::CreateDirectoryW(plain.c_str(), nullptr);
    EXPECT_FALSE(fw::AppendJournalLineIn(plain, elevated, "into a plain folder\r\n").Failed()) << elevated;
    EXPECT_EQ(fw::test::ReadText(plain + L"\\Quorvel Firmware Tool\\update-log.txt"), "into a plain folder\r\n")
        << elevated;
    fw::test::RemoveTree(plain);
  }
}

// A journal file with a second name (a hard link the user made to a file elsewhere, one the user
// may not change) receives nothing, neither a line nor the cut to its newest half: the elevated
// tool would append to, or cut, that other file. The folder was there before (made by someone
// else): an elevated run sets its own descriptor on it and writes.
TEST(UpdateJournal, AFileWithAnotherHardLinkReceivesNothing) {
  for (const bool elevated : {false, true}) {
    fw::test::ScratchFolder scratch(L"journal-hard-link");
    const std::wstring home = scratch / L"home";
    ASSERT_TRUE(::CreateDirectoryW(home.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((home + L"\\Quorvel Firmware Tool").c_str(), nullptr));
    const std::wstring journal = home + L"\\Quorvel Firmware Tool\\update-log.txt";
    const std::wstring elsewhere = scratch / L"system-file.txt";
    const std::string content(fw::kJournalCapBytes, 'k');  // a full one: the next line would cut it
    ASSERT_TRUE(fw::test::WriteText(elsewhere, content));
    ASSERT_TRUE(::CreateHardLinkW(journal.c_str(), elsewhere.c_str(), nullptr)) << ::GetLastError();
    EXPECT_EQ(fw::AppendJournalLineIn(home, elevated, "through a hard link\r\n").strStep,
              L"the journal file has another name")
        << elevated;
    EXPECT_EQ(fw::test::ReadText(elsewhere), content) << elevated;
    // Once it has a name of its own again, the journal is written.
    ASSERT_TRUE(::DeleteFileW(elsewhere.c_str()));
    const fw::StepFailure written = fw::AppendJournalLineIn(home, elevated, "one name\r\n");
    EXPECT_FALSE(written.Failed()) << elevated << " " << written.systemError;
    const std::string after = fw::test::ReadText(journal);
    EXPECT_EQ(after.substr(after.size() - 10), "one name\r\n") << elevated;
  }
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
