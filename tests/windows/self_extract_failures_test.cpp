// Self-extraction that cannot go on: an unusable %TEMP%, a damaged package, a copy that does not
// start. Each ends as a failure with one line in the update journal, and nothing is written
// where it does not belong.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <sddl.h>
#include <optional>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "folder_link.h"
#include "journal_watch.h"
#include "scoped_variable.h"
#include "package/self_extract.h"
#include "extraction_folders.h"
#include "package/zip_helper.h"
#include "package/self_extracting_start.h"
#include "recorded_relaunch.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/clock.h"

namespace {

using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScopedTempFolder;
using fw::test::ScopedVariable;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;

// Updater.exe in the scratch folder: `image` with `package` behind it.
std::wstring MakeUpdater(const ScratchFolder& scratch, const std::vector<char>& image,
                         const std::vector<char>& package) {
  std::vector<char> bytes = image;
  bytes.insert(bytes.end(), package.begin(), package.end());
  const std::wstring updater = scratch / L"Updater.exe";
  EXPECT_TRUE(WriteFileBytes(updater, bytes));
  return updater;
}

std::vector<char> SamplePackage(const ScratchFolder& scratch) {
  const std::wstring archive = scratch / L"package.zip";
  EXPECT_TRUE(fw::ZipFolder(fw::test::SampleDataFolder(), archive));
  std::vector<char> bytes = ReadFileBytes(archive);
  DeleteFileW(archive.c_str());
  return bytes;
}

using fw::test::RecordedRelaunch;

int CountArchives(const std::wstring& temp) {
  int archives = 0;
  for (const auto& [path, bytes] : ListTree(temp))
    if (path.rfind(L"ZAA_2", 0) == 0) ++archives;
  return archives;
}

// A %TEMP% that does not expand to a full path that fits ends the extraction at once: nothing is
// deleted, created or written anywhere, the current folder included.
TEST(SelfExtractFailures, AnUnusableTemporaryFolderEndsTheExtractionBeforeAnythingIsWritten) {
  ScratchFolder scratch(L"extract-bad-temp");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  const std::wstring current = scratch / L"current";
  ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
  wchar_t savedCurrent[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, savedCurrent);
  ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));

  // 256 characters fit in a path; with "\ZAA_FW" or "\ZAA_<time>" behind them they do not.
  const std::wstring overlong = scratch.Path().substr(0, 3) + std::wstring(253, L't');
  struct Case {
    const wchar_t* name;
    const wchar_t* temp;  // null: no TEMP at all
    const char* error;    // the system error the journal line gives
  };
  const Case cases[] = {
      {L"no TEMP", nullptr, "error=203 "},
      {L"undefined reference", L"%FW_NO_SUCH_VARIABLE%\\temp", "error=203 "},
      {L"relative path", L"relative\\temp", "error=203 "},
      {L"too long", overlong.c_str(), "error=206 "},
  };
  for (const Case& c : cases) {
    const ScopedTempFolder restore(scratch.Path());
    const ScopedVariable temp(L"TEMP", c.temp);

    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    RecordedRelaunch relaunch;
    const fw::test::JournalWatch journal;
    EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook()).Relaunched()) << Narrow(c.name);
    EXPECT_TRUE(clock.Sleeps().empty()) << Narrow(c.name);  // given up at once, no retries
    EXPECT_TRUE(relaunch.copies.empty()) << Narrow(c.name);
    EXPECT_TRUE(journal.HasLineWith(
        {"\tfailure\tsource=self-extract\twhat=the temporary folder does not expand to a usable path\t", c.error}))
        << Narrow(c.name) << ": " << journal.Added();
  }
  SetCurrentDirectoryW(savedCurrent);
  EXPECT_TRUE(ListTree(current).empty());
  EXPECT_EQ(GetFileAttributesW(overlong.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A package that cannot be unpacked whole is not run: the unpacking is tried 11 times, the copy
// is never started, no archive is ever written (the package is read from the updater), and the
// journal names the damaged entry.
TEST(SelfExtractFailures, ADamagedPackageIsNeverRelaunched) {
  ScratchFolder scratch(L"extract-damaged");
  std::vector<char> package = SamplePackage(scratch);
  // Damage the firmware image's data, a little behind its entry name.
  const std::string name = "QuorvelKX310_FW_V0.40.bin";
  const auto at = std::search(package.begin(), package.end(), name.begin(), name.end());
  ASSERT_NE(at, package.end());
  const std::size_t offset = std::size_t(at - package.begin()) + name.size() + 5000;
  ASSERT_LT(offset, package.size());
  package[offset] = char(package[offset] ^ 0x5A);
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), package);

  ScratchFolder temp(L"extract-damaged-temp");
  ScopedTempFolder useTemp(temp.Path());
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook()).Relaunched());
  EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(11, 100));
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_EQ(CountArchives(temp.Path()), 0);
  // The line names the entry and why, in words: no system call failed.
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the package could not be unpacked: the entry " +
                                       std::string("Data/FW/Quorvel KX-310/") + name + " ",
                                   "\terror=0 "}))
      << journal.Added();
}

// The relaunch through the real CreateProcessW of a copy that is no program: the extraction ends
// as a failure with a journal line, and the archive is not left behind.
TEST(SelfExtractFailures, ACopyThatDoesNotStartIsReported) {
  ScratchFolder scratch(L"extract-no-start");
  // Headers whose computed image is 512 bytes (e_lfanew 64, no sections): not a program.
  std::vector<char> image(512, '\0');
  image[60] = 64;
  const std::wstring updater = MakeUpdater(scratch, image, SamplePackage(scratch));
  ScratchFolder temp(L"extract-no-start-temp");
  ScopedTempFolder useTemp(temp.Path());

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  const fw::test::JournalWatch journal;
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater).Relaunched());
  const std::wstring folder = fw::test::OnlyExtractionFolderIn(temp.Path());
  EXPECT_EQ(ReadFileBytes(folder + L"\\FW.exe"), image);
  EXPECT_EQ(ListTree(folder + L"\\Data"), ListTree(fw::test::SampleDataFolder()));
  EXPECT_EQ(CountArchives(temp.Path()), 0);
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=relaunch of the unpacked copy failed\t"}))
      << journal.Added();
}

// An earlier extraction folder is never deleted (nothing is deleted through a folder the user
// controls) nor reused: held open by another process or not, it stays as it was, its program is
// never started, and the run unpacks into a folder of its own.
TEST(SelfExtractFailures, AnEarlierFolderIsLeftAloneAndItsProgramIsNeverStarted) {
  ScratchFolder scratch(L"extract-held");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScratchFolder temp(L"extract-held-temp");
  ScopedTempFolder useTemp(temp.Path());
  const std::wstring folder = temp / L"ZAA_FW";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(fw::test::WriteText(folder + L"\\FW.exe", "old program"));
  HANDLE held =
      CreateFileW((folder + L"\\FW.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(updater, relaunch.Hook());
  CloseHandle(held);
  ASSERT_TRUE(result.Relaunched());
  const std::wstring fresh = fw::test::OnlyExtractionFolderIn(temp.Path());
  EXPECT_EQ(relaunch.copies, std::vector<std::wstring>{fresh + L"\\FW.exe"});
  EXPECT_TRUE(journal.HasLineWith({"\tnote\tsource=self-extract\twhat=unpacking into " + Narrow(fresh)}))
      << journal.Added();
  EXPECT_EQ(fw::test::ReadText(folder + L"\\FW.exe"), "old program");
  EXPECT_EQ(ListTree(folder).size(), 1u);
}

// A temporary folder that is a link to a folder elsewhere is refused as it is: nothing is made or
// written through it, and it is not removed. Wine makes no links, so there the host made one
// (make_folder_links.py); on Windows a junction is made here.
TEST(SelfExtractFailures, ATemporaryFolderThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  const std::wstring root = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring outside = root + L"\\outside";
  const std::wstring temp = root + L"\\ZAA_FW-linked";
  ASSERT_TRUE(fw::test::Exists(outside + L"\\keep.txt")) << "run the folder_links fixture first";
  CreateDirectoryW(temp.c_str(), nullptr);
  const std::wstring link = fw::test::FolderLinkInside(temp, L"ZAA_FW", outside);
  ASSERT_FALSE(link.empty()) << "no junction could be made and no host link is there";
  ASSERT_TRUE(fw::test::IsReparsePoint(link));
  const auto outsideBefore = ListTree(outside);

  ScratchFolder scratch(L"extract-link");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScopedTempFolder useTemp(link);
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook()).Relaunched());
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the temporary folder is a link or junction"}))
      << journal.Added();
  EXPECT_EQ(ListTree(outside), outsideBefore);
  EXPECT_TRUE(fw::test::IsReparsePoint(link));
  EXPECT_EQ(CountArchives(temp), 0);
}

// The process's user as a SID string, and whether it holds the Administrators group.
std::wstring ProcessUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  BYTE buffer[512] = {};
  DWORD size = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  if (!read || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return L"";
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

bool HoldsAdministrators() {
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof(sid);
  BOOL member = FALSE;
  return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
         CheckTokenMembership(nullptr, sid, &member) && member;
}

// The descriptor written as the system writes it back, for comparing one recorded at a call.
std::wstring SystemForm(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return L"(invalid)";
  wchar_t* text = nullptr;
  std::wstring result = L"(unreadable)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

// Wine keeps no descriptor of its own on a file (it maps one to permission bits), so what the
// folder is made with is read where the tool hands it to the system: at the creation call. The
// folder alone gets a descriptor; what is unpacked into it inherits its entries.
TEST(SelfExtractFailures, TheExtractionFolderIsMadeSoThatOnlyAdministratorsAndSystemMayChangeIt) {
  ScratchFolder scratch(L"extract-acl");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScratchFolder temp(L"extract-acl-temp");
  ScopedTempFolder useTemp(temp.Path());
  const std::wstring user = ProcessUserSid();
  ASSERT_FALSE(user.empty());
  const std::wstring userRights = HoldsAdministrators() ? L"0x1200a9" : L"FA";
  const std::wstring expected = SystemForm(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;" +
                                           userRights + L";;;" + user + L")");

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  std::vector<fw_sim::RecordedFileCall> calls;
  {
    const fw_sim::ScopedFileFailure record(0, 0);
    ASSERT_TRUE(fw::ExtractAndRelaunch(updater, relaunch.Hook()).Relaunched());
    calls = record.Recorded();
  }
  int folderCreations = 0;
  for (const auto& call : calls) {
    if (call.call == fw::FileSystemCall::kCreateFolder && call.strPath.rfind(fw::kExtractionFolderPrefix, 0) == 0) {
      ++folderCreations;
      EXPECT_EQ(Narrow(call.strSecurity), Narrow(expected));
    } else {
      EXPECT_EQ(call.strSecurity, L"") << Narrow(fw_sim::FileCallName(call.call)) << " " << Narrow(call.strPath);
    }
  }
  EXPECT_EQ(folderCreations, 1);
}

// Until the copy has started, the extraction folder cannot be moved away (and another put in its
// place): the extraction holds it open without sharing its deletion.
TEST(SelfExtractFailures, TheExtractionFolderCannotBeMovedAwayBeforeTheCopyHasStarted) {
  ScratchFolder scratch(L"extract-move");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScratchFolder temp(L"extract-move-temp");
  ScopedTempFolder useTemp(temp.Path());
  std::wstring folder;
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  DWORD moveError = 0;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(updater, [&](const std::wstring& copy) {
    folder = copy.substr(0, copy.rfind(L'\\'));
    if (!MoveFileExW(folder.c_str(), (temp / L"moved").c_str(), 0)) moveError = GetLastError();
    return fw::StepFailure();
  });
  EXPECT_TRUE(result.Relaunched());
  EXPECT_NE(moveError, 0u) << "the folder was moved away";
  EXPECT_TRUE(fw::test::Exists(folder + L"\\FW.exe"));
  // Once the copy runs, the folder is let go.
  EXPECT_TRUE(MoveFileExW(folder.c_str(), (temp / L"moved").c_str(), 0)) << GetLastError();
}

// The start opens the updater once; when the running program's headers name a certificate table
// and the opened file carries none there (the signed updater was renamed away and another file put
// at its path before it was opened), the start is refused: journaled, no copy, exit code 1 (the
// dispatch's, for a self-extraction that started none). The same table lets it through.
TEST(SelfExtractFailures, AFileWithoutTheRunningImagesCertificateIsRefused) {
  ScratchFolder scratch(L"extract-certificate");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  const std::uint32_t length = std::uint32_t(ReadFileBytes(updater).size());
  ScratchFolder temp(L"extract-certificate-temp");
  ScopedTempFolder useTemp(temp.Path());
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  struct Case {
    const char* name;
    std::optional<fw::CertificateTable> running;
    bool refused;
  };
  const Case cases[] = {
      {"signed program, unsigned file", fw::CertificateTable{length, 0x400}, true},
      {"unsigned program", fw::CertificateTable{0, 0}, false},
      {"headers without the entry", std::nullopt, false},
  };
  for (const Case& c : cases) {
    RecordedRelaunch relaunch;
    const fw::test::JournalWatch journal;
    fw::SelfExtractingStart start;
    EXPECT_TRUE(fw::OpenSelfExtractingStart(updater, c.running, start)) << c.name;
    EXPECT_EQ(fw::ExtractStartedUpdater(start, relaunch.Hook()), !c.refused) << c.name;
    EXPECT_EQ(relaunch.copies.empty(), c.refused) << c.name;
    if (c.refused)
      EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource=self-extract\twhat=the updater's file no longer carries "
                                       "the certificate table of the running program\t"}))
          << journal.Added();
  }
}

}  // namespace
