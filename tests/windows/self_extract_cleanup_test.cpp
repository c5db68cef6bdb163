// Nothing piles up: a run removes its own extraction folder when its copy has ended, and the
// earlier runs' folders an elevated run made, all through handles, never following a link.
// Wine keeps no security descriptor on a file (it reports the user as every file's owner, with a
// list made from the permission bits), so no folder there ever reads as one an elevated run made,
// and the product's rule leaves every earlier folder alone under Wine. The rule is therefore shown
// on descriptors built in memory, as Windows would report them, and the removal itself with a
// rule that takes every folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../sim/virtual_clock.h"
#include "extraction_folders.h"
#include "journal_watch.h"
#include "selfextract/extraction_folder_acl.h"
#include "selfextract/extraction_folder_owner.h"
#include "selfextract/extraction_folder_removal.h"
#include "selfextract/self_extract.h"
#include "archive_files.h"
#include "recorded_relaunch.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/clock.h"
#include "win/file_system.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScratchFolder;
using fw::test::WriteText;

// A descriptor from its SDDL text, as the system builds it.
struct Descriptor {
  explicit Descriptor(const std::wstring& sddl) {
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr);
  }
  ~Descriptor() { ::LocalFree(sd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  PSECURITY_DESCRIPTOR sd = nullptr;
};

// Which way a deletion through a handle goes here: with POSIX semantics (FILE_DISPOSITION_INFO_EX),
// or, where the system answers that form with error 87 (Wine 8), the older FILE_DISPOSITION_INFO.
// Either way the file goes.
TEST(ExtractionCleanup, ADeletionThroughAHandleGoesEitherWay) {
  ScratchFolder scratch(L"cleanup-disposition");
  const std::wstring file = scratch / L"deleted.txt";
  ASSERT_TRUE(WriteText(file, "x"));
  HANDLE handle = CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  struct {
    ULONG flags;
  } posix{0x1 | 0x2 | 0x10};
  const BOOL newer =
      SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &posix, sizeof(posix));
  const DWORD error = newer ? 0 : GetLastError();
  CloseHandle(handle);
  std::printf("deletion through a handle: %s\n",
              newer ? "POSIX semantics (FILE_DISPOSITION_INFO_EX)" : "FILE_DISPOSITION_INFO (the newer form refused)");
  if (!newer) EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Exists(file), !newer);
  HANDLE again = CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (again != INVALID_HANDLE_VALUE) {
    EXPECT_EQ(fw::fs::DeleteThroughHandle(again), 0u);
    CloseHandle(again);
  }
  EXPECT_FALSE(Exists(file));
}

// Which folders an elevated run may remove: only one that an elevated run of the tool made (owned
// by Administrators or SYSTEM, its list protected, nobody else with more than read and run). A
// user may make a folder of that name in the system's temporary folder; its owner is the user.
TEST(ExtractionCleanup, OnlyAFolderAnElevatedRunMadeIsTakenForTheTools) {
  const std::wstring user = L"S-1-5-21-1-2-3-1001";
  const std::wstring tools = fw::SecurityDescriptorText(fw::ExtractionFolderAccess(user, true));
  const std::wstring unelevated = fw::SecurityDescriptorText(fw::ExtractionFolderAccess(user, false));
  ASSERT_EQ(tools.rfind(L"D:P", 0), 0u) << Narrow(tools);
  const std::wstring list = tools.substr(2);  // "P(A;...)...", after "D:"
  struct Case {
    const char* name;
    std::wstring sddl;
    bool tools;
  };
  const Case cases[] = {
      {"made elevated: owner Administrators", L"O:BAD:" + list, true},
      {"made by SYSTEM", L"O:SYD:" + list, true},
      {"owned by the user", L"O:" + user + L"D:" + list, false},
      {"made without elevation (the user has full control)", L"O:BA" + unelevated, false},
      {"a list not protected (inherits from the root)", L"O:BAD:" + list.substr(1), false},
      {"the user may write", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1201bf;;;" + user + L")", false},
      {"everyone may delete", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x10000;;;WD)", false},
      {"the user may change its list", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x40000;;;" + user + L")", false},
      {"generic write for users", L"O:BAD:P(A;OICI;FA;;;BA)(A;;GW;;;BU)", false},
      {"no list at all (everyone may do everything)", L"O:BAD:NO_ACCESS_CONTROL", false},
      {"an audit entry in the list", L"O:BAD:P(A;OICI;FA;;;BA)(AU;;FA;;;WD)", false},
      {"a deny entry is no grant", L"O:BAD:P(A;OICI;FA;;;BA)(D;;FA;;;WD)", true},
      {"a user folder as Wine reports every folder",
       L"O:S-1-5-21-0-0-0-1000G:S-1-5-21-0-0-0-513D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)", false},
  };
  for (const Case& c : cases) {
    const Descriptor descriptor(c.sddl);
    ASSERT_NE(descriptor.sd, nullptr) << c.name << ": " << Narrow(c.sddl);
    EXPECT_EQ(fw::IsElevatedExtractionFolder(descriptor.sd), c.tools) << c.name << ": " << Narrow(c.sddl);
  }
  EXPECT_FALSE(fw::IsElevatedExtractionFolder(nullptr));
}

// An earlier run's folder as a run leaves it when it ends before its copy does: the program and a
// package tree of several levels.
void LeaveEarlierFolder(const std::wstring& folder) {
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteText(folder + L"\\FW.exe", "old program"));
  for (const wchar_t* sub : {L"\\Data", L"\\Data\\FW", L"\\Data\\FW\\Quorvel KX-310 \u00e9"})
    ASSERT_TRUE(CreateDirectoryW((folder + sub).c_str(), nullptr));
  ASSERT_TRUE(WriteText(folder + L"\\Data\\info.ini", "[1033]"));
  ASSERT_TRUE(WriteText(folder + L"\\Data\\FW\\Quorvel KX-310 \u00e9\\ver.txt", "0.40"));
}

std::wstring MakeShippedUpdater(const ScratchFolder& scratch) {
  const std::wstring archive = scratch / L"package.zip";
  EXPECT_FALSE(fw::test::PackFolderToFile(fw::test::SampleDataFolder(), archive).Failed());
  std::vector<char> bytes = ReadFileBytes(fw::test::FwExePath());
  const std::vector<char> package = ReadFileBytes(archive);
  bytes.insert(bytes.end(), package.begin(), package.end());
  const std::wstring shipped = scratch / L"Updater.exe";
  EXPECT_TRUE(fw::test::WriteFileBytes(shipped, bytes));
  return shipped;
}

// Five runs of one updater, after earlier runs that ended before their copies: at the first start
// every earlier folder goes through handles, but one still held by a running updater, which stays
// (a journal note, the run goes on) and goes at the next start once let go; each run's own folder
// goes when its copy has ended. After every run at most one extraction folder remains, and after
// the last none. (The rule taking every folder stands for the product's: see above.)
TEST(ExtractionCleanup, AfterFiveRunsOfOneUpdaterNoExtractionFolderRemains) {
  ScratchFolder scratch(L"cleanup-runs");
  const std::wstring updater = MakeShippedUpdater(scratch);
  ScratchFolder root(L"cleanup-runs-root");
  for (const wchar_t* name : {L"ZAA_FW_0000000A00000000", L"ZAA_FW_0000000B00000000", L"zaa_fw_0000000c00000000"})
    LeaveEarlierFolder(root / name);
  const std::wstring held = root / L"ZAA_FW_0000000D00000000";
  LeaveEarlierFolder(held);
  ASSERT_TRUE(WriteText(root / L"ZAA_FW_file", "not a folder"));
  // As an updater waiting for its copy holds its folder: listing, sharing no deletion.
  HANDLE hold = CreateFileW(held.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);

  fw::ExtractionPlace place = fw::test::PlaceIn(root.Path());
  place.isToolsFolder = [](PSECURITY_DESCRIPTOR) { return true; };
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  for (int run = 1; run <= 5; ++run) {
    const fw::test::JournalWatch journal;
    std::size_t foldersWhileRunning = 0;
    const fw::ExtractionResult result = fw::ExtractAndRelaunch(
        updater,
        [&](const std::wstring&) {
          foldersWhileRunning = fw::test::ExtractionFoldersIn(root.Path()).size();
          return fw::StepFailure();
        },
        place);
    ASSERT_TRUE(result.Relaunched()) << run << ": " << Narrow(result.failure.strStep);
    const auto left = fw::test::ExtractionFoldersIn(root.Path());
    if (run == 1) {
      EXPECT_EQ(foldersWhileRunning, 2u);  // its own and the held one
      EXPECT_EQ(left, std::vector<std::wstring>{held});
      EXPECT_TRUE(journal.HasLineWith(
          {"\tnote\tsource=self-extract\twhat=the earlier extraction folder " + Narrow(held) + " stays ("}))
          << journal.Added();
      CloseHandle(hold);
    } else {
      EXPECT_EQ(foldersWhileRunning, 1u) << run;
      EXPECT_TRUE(left.empty()) << run << ": " << Narrow(left.front());
    }
  }
  EXPECT_EQ(fw::test::ReadText(root / L"ZAA_FW_file"), "not a folder");
}

// A link in an earlier folder is removed as itself or left, never followed: Wine opens a host
// link as its target whatever the open asks (and deleting that handle would delete the target),
// so there the opened entry's name is not the link's, and the link stays, its folder with it (a
// journal note). The files behind the links survive; the other earlier folders go.
TEST(ExtractionCleanup, ALinkInAnEarlierFolderIsNeverFollowed) {
  const std::wstring root = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\leftovers\\root";
  const std::wstring outside = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\leftovers\\outside";
  const std::wstring earlier = root + L"\\ZAA_FW_00000001LINKED";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the extraction_leftovers fixture first";
  const auto outsideBefore = ListTree(outside);
  LeaveEarlierFolder(root + L"\\ZAA_FW_0000000E00000000");

  fw::ExtractionRoot held;
  ASSERT_FALSE(fw::HoldExtractionRoot(root, held).Failed());
  const fw::test::JournalWatch journal;
  fw::RemoveEarlierExtractionFolders(held, [](PSECURITY_DESCRIPTOR) { return true; });
  EXPECT_EQ(ListTree(outside), outsideBefore);
  EXPECT_FALSE(Exists(root + L"\\ZAA_FW_0000000E00000000"));
  // Whatever of the earlier folder could go went as itself; a link that could not stays a link.
  for (const wchar_t* link : {L"\\file-link", L"\\folder-link"}) {
    const DWORD attributes = GetFileAttributesW((earlier + link).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      EXPECT_TRUE(journal.HasLineWith(
          {"\tnote\tsource=self-extract\twhat=the earlier extraction folder " + Narrow(earlier) + " stays ("}))
          << journal.Added();
  }
  EXPECT_EQ(fw::test::ReadText(outside + L"\\keep.txt"), "not ours");
  EXPECT_EQ(fw::test::ReadText(outside + L"\\sub\\keep2.txt"), "not ours either");
}

}  // namespace
