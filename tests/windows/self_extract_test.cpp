// Self-extraction on real files with the extraction root a scratch folder and the relaunch
// recorded: the copy, the unpacking beside it from the updater itself, a folder of its own for
// each run, removed when the relaunch has returned, and folders the tool did not make left as
// they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "pe/appended_package.h"
#include "selfextract/self_extract.h"
#include "archive_files.h"
#include "extraction_folders.h"
#include "raw_archive.h"
#include "recorded_relaunch.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/clock.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScopedTempFolder;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using fw::test::WriteText;

// FW.exe with the sample package's archive behind it, as the builder makes a shipped updater.
std::wstring MakeShippedUpdater(const ScratchFolder& scratch, std::vector<char>* archiveBytes = nullptr) {
  const std::wstring archive = scratch / L"package.zip";
  EXPECT_FALSE(fw::test::PackFolderToFile(fw::test::SampleDataFolder(), archive).Failed());
  std::vector<char> bytes = ReadFileBytes(fw::test::FwExePath());
  const std::vector<char> package = ReadFileBytes(archive);
  if (archiveBytes) *archiveBytes = package;
  bytes.insert(bytes.end(), package.begin(), package.end());
  const std::wstring shipped = scratch / L"Updater.exe";
  EXPECT_TRUE(WriteFileBytes(shipped, bytes));
  return shipped;
}

using fw::test::RecordedRelaunch;

TEST(ExtractAndRelaunch, UnpacksIntoAFolderOfItsOwnRelaunchesTheCopyAndLeavesNothing) {
  ScratchFolder scratch(L"extract");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder root(L"extract-temp");
  // Folders the tool did not make elevated stay as they are, read-only, hidden and system files
  // and all: one named as the old runs named theirs, and one named as runs name theirs now, made
  // without the protected descriptor (as a user may make one in the system's temporary folder).
  const auto plantEarlier = [](const std::wstring& folder) {
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\Data").c_str(), nullptr));
    ASSERT_TRUE(WriteText(folder + L"\\Data\\stale.ini", "old"));
    ASSERT_TRUE(WriteText(folder + L"\\FW.exe", "old program"));
    ASSERT_TRUE(
        SetFileAttributesW((folder + L"\\Data\\stale.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW((folder + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  };
  const std::wstring earlier = root / L"ZAA_FW", users = root / L"ZAA_FW_0000000100000000";
  plantEarlier(earlier);
  plantEarlier(users);
  const auto earlierTree = ListTree(earlier), usersTree = ListTree(users);

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const std::wstring copy =
      fw::ExtractAndRelaunch(shipped, relaunch.Hook(), fw::test::PlaceIn(root.Path())).strProgramCopy;
  ASSERT_EQ(relaunch.copies, std::vector<std::wstring>{copy});
  const std::wstring fresh = fw::test::FolderOfCopy(copy);
  EXPECT_EQ(fresh.rfind(root / fw::kExtractionFolderPrefix, 0), 0u) << Narrow(fresh);
  EXPECT_TRUE(clock.Sleeps().empty());
  // What the copy found: the image and the package, and nothing else.
  auto expected = ListTree(fw::test::SampleDataFolder());
  std::map<std::wstring, std::vector<char>> found;
  for (const auto& [path, bytes] : relaunch.folders.front()) {
    if (path == L"Data\\") continue;
    if (path == L"FW.exe")
      EXPECT_EQ(bytes, ReadFileBytes(fw::test::FwExePath()));
    else if (path.rfind(L"Data\\", 0) == 0 && path.size() > 5)
      found[path.substr(5)] = bytes;
    else
      ADD_FAILURE() << Narrow(path);
  }
  EXPECT_EQ(found, expected);
  // The run's folder went with its end; no temporary archive was ever written.
  EXPECT_FALSE(Exists(fresh));
  EXPECT_EQ(ListTree(earlier), earlierTree);
  EXPECT_EQ(ListTree(users), usersTree);
  for (const auto& [path, bytes] : ListTree(root.Path()))
    EXPECT_TRUE(path.rfind(L"ZAA_FW\\", 0) == 0 || path.rfind(L"ZAA_FW_0000000100000000\\", 0) == 0) << Narrow(path);

  // A second run makes a folder of its own again, and removes it too.
  RecordedRelaunch again;
  const std::wstring second =
      fw::ExtractAndRelaunch(shipped, again.Hook(), fw::test::PlaceIn(root.Path())).strProgramCopy;
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, copy);
  EXPECT_EQ(fw::test::ExtractionFoldersIn(root.Path()), std::vector<std::wstring>{users});
}

// The updater is opened once, at the start: a file that cannot be opened then ends the extraction
// at once, with nothing written.
TEST(ExtractAndRelaunch, AnUpdaterThatCannotBeOpenedEndsTheExtractionAtOnce) {
  ScratchFolder temp(L"extract-missing");
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::ExtractionResult result =
      fw::ExtractAndRelaunch(temp / L"missing.exe", relaunch.Hook(), fw::test::PlaceIn(temp.Path()));
  EXPECT_FALSE(result.Relaunched());
  EXPECT_EQ(result.failure.systemError, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(result.strProgramCopy, L"");
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_TRUE(ListTree(temp.Path()).empty());
}

// Whatever lies where an earlier run's folder was (a file of that name here) is no concern of a
// run: it unpacks into a folder of its own, and the file stays.
TEST(ExtractAndRelaunch, AFileNamedLikeTheEarlierFolderStays) {
  ScratchFolder scratch(L"extract-nocopy");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder temp(L"extract-nocopy-temp");
  ASSERT_TRUE(WriteText(temp / L"ZAA_FW", "in the way"));
  ASSERT_TRUE(WriteText(temp / L"ZAA_FW_file", "in the way too"));
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(shipped, relaunch.Hook(), fw::test::PlaceIn(temp.Path()));
  EXPECT_TRUE(result.Relaunched()) << Narrow(result.failure.strStep) << " " << result.failure.systemError;
  EXPECT_EQ(fw::test::ReadText(temp / L"ZAA_FW"), "in the way");
  EXPECT_EQ(fw::test::ReadText(temp / L"ZAA_FW_file"), "in the way too");
}

// A package entry named like the copy (in any case, with a trailing dot or blank) never reaches
// the file that starts: it is refused, the rest is unpacked, and what starts is the updater's own
// image. (A check by size alone started the entry: it is a program of the same size.)
TEST(ExtractAndRelaunch, AnEntryNamedLikeTheCopyNeverReachesIt) {
  ScratchFolder scratch(L"extract-named-like-copy");
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  std::vector<char> other = program;
  for (std::size_t i = program.size() / 2; i < program.size() / 2 + 64; ++i) other[i] ^= 0x5A;
  const std::string otherText(other.begin(), other.end());
  for (const char* name : {"FW.exe", "fw.EXE", "FW.exe.", "FW.exe "}) {
    const std::wstring archive = scratch / L"package.zip";
    fw::test::WriteRawArchive(archive, {{"Data/info.ini", "[x]\r\n"}, {name, otherText}});
    std::vector<char> updater = program;
    const std::vector<char> package = ReadFileBytes(archive);
    updater.insert(updater.end(), package.begin(), package.end());
    ASSERT_TRUE(WriteFileBytes(scratch / L"Updater.exe", updater));
    ScratchFolder temp(L"extract-named-like-copy-temp");
    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    std::vector<char> started;
    std::string info;
    const fw::ExtractionResult result = fw::ExtractAndRelaunch(
        scratch / L"Updater.exe",
        [&](const std::wstring& copy) {
          started = ReadFileBytes(copy);
          info = fw::test::ReadText(fw::test::FolderOfCopy(copy) + L"\\Data\\info.ini");
          return fw::StepFailure();
        },
        fw::test::PlaceIn(temp.Path()));
    EXPECT_TRUE(result.Relaunched()) << name;
    EXPECT_TRUE(started == program) << name << ": the entry reached the copy";
    EXPECT_EQ(info, "[x]\r\n") << name;
  }
}

}  // namespace
