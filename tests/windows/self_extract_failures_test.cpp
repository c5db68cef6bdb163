// Self-extraction that cannot go on: an unusable extraction root, a damaged package, a copy that
// does not start, a file that is not the running program's. Each ends as a failure with one line in the update journal,
// and nothing is written where it does not belong.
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
#include "selfextract/self_extract.h"
#include "extraction_folders.h"
#include "archive_files.h"
#include "selfextract/self_extracting_start.h"
#include "mapped_image.h"
#include "recorded_relaunch.h"
#include "signed_layout.h"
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
  EXPECT_FALSE(fw::test::PackFolderToFile(fw::test::SampleDataFolder(), archive).Failed());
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

// The product's root is the system's temporary folder, from the Windows folder the system names:
// nothing the user's environment says moves it (%TEMP%, %TMP%, %windir%, %SystemRoot% pointed at a
// folder of the user's), and the extraction with the product's place lands there, never in them.
TEST(SelfExtractFailures, TheProductsRootComesFromTheSystemWhateverTheEnvironmentSays) {
  ScratchFolder scratch(L"extract-system-root");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  const std::wstring users = scratch / L"users";
  ASSERT_TRUE(CreateDirectoryW(users.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((users + L"\\Temp").c_str(), nullptr));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const DWORD systemTemp = GetFileAttributesW((std::wstring(windows) + L"\\SystemTemp").c_str());
  const bool plain = systemTemp != INVALID_FILE_ATTRIBUTES && (systemTemp & FILE_ATTRIBUTE_DIRECTORY) &&
                     !(systemTemp & FILE_ATTRIBUTE_REPARSE_POINT);
  const std::wstring expected = std::wstring(windows) + (plain ? L"\\SystemTemp" : L"\\Temp");

  const ScopedTempFolder temp(users + L"\\Temp");  // TEMP and TMP
  const ScopedVariable windir(L"windir", users.c_str());
  const ScopedVariable systemRoot(L"SystemRoot", users.c_str());
  EXPECT_EQ(fw::SystemExtractionPlace().strRoot, expected);
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  ASSERT_TRUE(fw::ExtractAndRelaunch(updater, relaunch.Hook()).Relaunched());
  ASSERT_EQ(relaunch.copies.size(), 1u);
  EXPECT_EQ(fw::test::FolderOfCopy(fw::test::FolderOfCopy(relaunch.copies.front())), expected);
  EXPECT_TRUE(ListTree(users + L"\\Temp").empty());
  EXPECT_EQ(ListTree(users).size(), 1u);
  EXPECT_FALSE(fw::test::Exists(relaunch.copies.front()));  // removed when the relaunch returned
}

// A root that cannot serve ends the extraction at once: nothing is created or written anywhere.
TEST(SelfExtractFailures, ARootThatCannotServeEndsTheExtractionBeforeAnythingIsWritten) {
  ScratchFolder scratch(L"extract-bad-root");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  const std::wstring file = scratch / L"a file";
  ASSERT_TRUE(fw::test::WriteText(file, "no folder"));
  // 256 characters fit in a path; with "\ZAA_FW_<unique>\FW.exe" behind them they do not.
  const std::wstring overlong = scratch.Path().substr(0, 3) + std::wstring(230, L't');
  struct Case {
    const char* name;
    std::wstring root;
    const char* line;  // the journal line's text and error
  };
  const Case cases[] = {
      {"none named", L"", "what=no extraction root is named\terror=3 "},
      {"too long", overlong, "what=the extraction root's path is too long\terror=206 "},
      {"missing", scratch / L"missing", "what=the extraction root could not be examined\terror=2 "},
      {"a file", file, "what=the extraction root is no folder\terror=267 "},
  };
  const auto before = ListTree(scratch.Path());
  for (const Case& c : cases) {
    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    RecordedRelaunch relaunch;
    const fw::test::JournalWatch journal;
    EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(c.root)).Relaunched()) << c.name;
    EXPECT_TRUE(clock.Sleeps().empty()) << c.name;  // given up at once, no retries
    EXPECT_TRUE(relaunch.copies.empty()) << c.name;
    EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource=self-extract\t", c.line})) << c.name << ": " << journal.Added();
  }
  EXPECT_EQ(ListTree(scratch.Path()), before);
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
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(temp.Path())).Relaunched());
  // A damaged package stays damaged: no attempt is repeated.
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_EQ(CountArchives(temp.Path()), 0);
  EXPECT_TRUE(ListTree(temp.Path()).empty()) << "the run's folder was left";
  // The line names the entry and why, in words: no system call failed.
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the package could not be unpacked: the entry " +
                                       std::string("Data/FW/Quorvel KX-310/") + name + " ",
                                   "\terror=0 no system error"}))
      << journal.Added();
}

// The relaunch through the real CreateProcessW of a copy that is no program: the extraction ends
// as a failure with a journal line, and neither an archive nor the run's folder is left behind.
TEST(SelfExtractFailures, ACopyThatDoesNotStartIsReported) {
  ScratchFolder scratch(L"extract-no-start");
  // Headers whose computed image is 512 bytes (e_lfanew 64, no sections): not a program.
  std::vector<char> image(512, '\0');
  image[60] = 64;
  const std::wstring updater = MakeUpdater(scratch, image, SamplePackage(scratch));
  ScratchFolder temp(L"extract-no-start-temp");

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  const fw::test::JournalWatch journal;
  std::vector<char> started;
  const auto relaunch = [&](const std::wstring& copy) {
    started = ReadFileBytes(copy);
    return fw::RelaunchForGuidedUpdate(copy);
  };
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch, fw::test::PlaceIn(temp.Path())).Relaunched());
  EXPECT_EQ(started, image);
  EXPECT_TRUE(ListTree(temp.Path()).empty());
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=relaunch of the unpacked copy failed\t"}))
      << journal.Added();
}

// An earlier folder the tool did not make elevated is never deleted (nothing is deleted through a
// folder the user controls) nor reused: held open by another process or not, it stays as it was,
// its program is never started, and the run unpacks into a folder of its own.
TEST(SelfExtractFailures, AnEarlierFolderIsLeftAloneAndItsProgramIsNeverStarted) {
  ScratchFolder scratch(L"extract-held");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScratchFolder temp(L"extract-held-temp");
  const std::wstring folder = temp / L"ZAA_FW_0000000100000000";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(fw::test::WriteText(folder + L"\\FW.exe", "old program"));
  HANDLE held =
      CreateFileW((folder + L"\\FW.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(temp.Path()));
  CloseHandle(held);
  ASSERT_TRUE(result.Relaunched());
  ASSERT_EQ(relaunch.copies.size(), 1u);
  const std::wstring fresh = fw::test::FolderOfCopy(relaunch.copies.front());
  EXPECT_NE(fresh, folder);
  EXPECT_TRUE(journal.HasLineWith({"\tnote\tsource=self-extract\twhat=unpacking into " + Narrow(fresh)}))
      << journal.Added();
  EXPECT_EQ(fw::test::ReadText(folder + L"\\FW.exe"), "old program");
  EXPECT_EQ(ListTree(folder).size(), 1u);
}

// An extraction root that is a link to a folder elsewhere is refused as it is: nothing is made or
// written through it, and it is not removed. Wine makes no links, so there the host made one
// (make_folder_links.py); on Windows a junction is made here.
TEST(SelfExtractFailures, ARootThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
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
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  EXPECT_FALSE(fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(link)).Relaunched());
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the extraction root is a link or junction"}))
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
    ASSERT_TRUE(fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(temp.Path())).Relaunched());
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

// Until the copy has ended, the extraction folder cannot be moved away (and another put in its
// place): the extraction holds it open without sharing its deletion; then it is removed.
TEST(SelfExtractFailures, TheExtractionFolderCannotBeMovedAwayBeforeTheCopyHasEnded) {
  ScratchFolder scratch(L"extract-move");
  const std::wstring updater = MakeUpdater(scratch, ReadFileBytes(fw::test::FwExePath()), SamplePackage(scratch));
  ScratchFolder temp(L"extract-move-temp");
  std::wstring folder;
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  DWORD moveError = 0;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(
      updater,
      [&](const std::wstring& copy) {
        folder = fw::test::FolderOfCopy(copy);
        if (!MoveFileExW(folder.c_str(), (temp / L"moved").c_str(), 0)) moveError = GetLastError();
        return fw::StepFailure();
      },
      fw::test::PlaceIn(temp.Path()));
  EXPECT_TRUE(result.Relaunched());
  EXPECT_NE(moveError, 0u) << "the folder was moved away";
  EXPECT_FALSE(fw::test::Exists(temp / L"moved"));
  EXPECT_FALSE(fw::test::Exists(folder));
}

// The start opens the updater once and proves it is the file the running image was mapped from
// (here the updater mapped as an image stands for the running program). Refused, journaled, with
// no copy (exit code 1, the dispatch's, for a self-extraction that started none): the updater
// renamed away and another program with the same certificate entry put at its path, and even a
// byte-for-byte copy of it (another file). The file itself passes, and so does the test program's
// own file against its own running image.
TEST(SelfExtractFailures, AFileThatIsNotTheRunningImageIsRefusedHoweverItsCertificateReads) {
  ScratchFolder scratch(L"extract-identity");
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  const std::vector<char> package = SamplePackage(scratch);
  const std::vector<char> certificate = fw::test::CertificateTable(0x400);
  const auto offset = std::uint32_t(program.size() + package.size());
  const auto signedImage = [&](std::vector<char> image) {
    image = fw::test::WithSecurityEntry(image, offset, std::uint32_t(certificate.size()));
    image.insert(image.end(), package.begin(), package.end());
    image.insert(image.end(), certificate.begin(), certificate.end());
    return image;
  };
  std::vector<char> other = program;
  for (std::size_t i = program.size() / 2; i < program.size() / 2 + 64; ++i) other[i] ^= 0x5A;
  const std::wstring updater = scratch / L"Updater.exe";
  ASSERT_TRUE(WriteFileBytes(updater, signedImage(program)));
  fw::test::MappedImage running(updater);
  ASSERT_NE(running.Base(), nullptr);
  ScratchFolder temp(L"extract-identity-temp");
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  const auto start = [&](const std::wstring& path, const void* image, bool refused, const char* name) {
    RecordedRelaunch relaunch;
    const fw::test::JournalWatch journal;
    fw::SelfExtractingStart opened;
    EXPECT_TRUE(fw::OpenSelfExtractingStart(path, image, opened)) << name;
    EXPECT_EQ(fw::ExtractStartedUpdater(opened, relaunch.Hook(), fw::test::PlaceIn(temp.Path())), !refused) << name;
    EXPECT_EQ(relaunch.copies.empty(), refused) << name;
    if (refused)
      EXPECT_TRUE(
          journal.HasLineWith({"\tfailure\tsource=self-extract\twhat=the updater's file is no longer the "
                               "file the running program was started from\terror=193 "}))
          << name << ": " << journal.Added();
  };
  start(updater, running.Base(), false, "the file itself");
  const std::wstring copied = scratch / L"Copied.exe";
  ASSERT_TRUE(WriteFileBytes(copied, signedImage(program)));
  start(copied, running.Base(), true, "a copy of it");
  ASSERT_TRUE(MoveFileExW(updater.c_str(), (scratch / L"Updater.old").c_str(), 0));
  ASSERT_TRUE(WriteFileBytes(updater, signedImage(other)));
  start(updater, running.Base(), true, "another program with the same certificate entry at its path");
  // The product's own check: the test program is the file its running image came from.
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  fw::SelfExtractingStart own;
  fw::OpenSelfExtractingStart(self, fw::RunningImage(), own);  // its symbols may read as a package
  EXPECT_FALSE(own.refusal.Failed()) << Narrow(own.refusal.strStep);
}

}  // namespace
