// Self-extraction on real files with %TEMP% pointed at a scratch folder and the relaunch
// recorded: the split, the unpacking beside the copy, the two retry loops in virtual time, the
// temporary archive's name, and the removal of an earlier extraction folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "package/delete_folder_tree.h"
#include "package/package_test.h"
#include "package/self_extract.h"
#include "package/split_executable.h"
#include "package/temp_file_name.h"
#include "package/zip_helper.h"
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
  EXPECT_TRUE(fw::ZipFolder(fw::test::SampleDataFolder(), archive));
  std::vector<char> bytes = ReadFileBytes(fw::test::FwExePath());
  const std::vector<char> package = ReadFileBytes(archive);
  if (archiveBytes) *archiveBytes = package;
  bytes.insert(bytes.end(), package.begin(), package.end());
  const std::wstring shipped = scratch / L"Updater.exe";
  EXPECT_TRUE(WriteFileBytes(shipped, bytes));
  return shipped;
}

using fw::test::RecordedRelaunch;

TEST(TempFileName, IsZaaAndTheLocalTimeInTheTemporaryFolder) {
  ScratchFolder scratch(L"temp-name");
  ScopedTempFolder temp(scratch.Path());
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const std::wstring name = fw::MakeTempFileName();
  const std::wstring folder = scratch.Path() + L"\\";
  ASSERT_EQ(name.substr(0, folder.size()), folder);
  const std::wstring leaf = name.substr(folder.size());
  EXPECT_TRUE(std::regex_match(Narrow(leaf), std::regex("ZAA_[0-9]{17}"))) << Narrow(leaf);
  wchar_t year[8] = {};
  swprintf(year, 8, L"%04d", before.wYear);
  EXPECT_EQ(leaf.substr(4, 4), year);
  EXPECT_FALSE(Exists(name));
}

TEST(SplitExecutable, WritesTheImageAndThePackageApart) {
  ScratchFolder scratch(L"split");
  ScopedTempFolder temp(scratch.Path());
  std::vector<char> package;
  const std::wstring shipped = MakeShippedUpdater(scratch, &package);

  const std::wstring copy = scratch / L"FW.exe";
  const std::wstring archive = fw::SplitExecutable(copy, shipped);
  ASSERT_FALSE(archive.empty());
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(ReadFileBytes(archive), package);
  EXPECT_FALSE(fw::HasAppendedPackage(copy));

  // Nothing to read, or a file shorter than its own image: no archive.
  EXPECT_EQ(fw::SplitExecutable(scratch / L"c1.exe", scratch / L"missing.exe"), L"");
  std::vector<char> cut = ReadFileBytes(fw::test::FwExePath());
  cut.resize(cut.size() - 1000);
  ASSERT_TRUE(WriteFileBytes(scratch / L"cut.exe", cut));
  EXPECT_EQ(fw::SplitExecutable(scratch / L"c2.exe", scratch / L"cut.exe"), L"");
}

TEST(ExtractAndRelaunch, UnpacksBesideTheCopyRelaunchesItAndDeletesTheArchive) {
  ScratchFolder scratch(L"extract");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder temp(L"extract-temp");
  ScopedTempFolder useTemp(temp.Path());
  // An earlier extraction with read-only, hidden and system files goes first.
  const std::wstring folder = temp / L"ZAA_FW";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(folder + L"\\Data\\stale.ini", "old"));
  ASSERT_TRUE(WriteText(folder + L"\\FW.exe", "old program"));
  ASSERT_TRUE(
      SetFileAttributesW((folder + L"\\Data\\stale.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((folder + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(fw::ExtractionFolder(), folder);

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  EXPECT_EQ(fw::ExtractAndRelaunch(shipped, relaunch.Hook()).strProgramCopy, folder + L"\\FW.exe");

  EXPECT_EQ(relaunch.copies, std::vector<std::wstring>{folder + L"\\FW.exe"});
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_EQ(ReadFileBytes(folder + L"\\FW.exe"), ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(ListTree(folder + L"\\Data"), ListTree(fw::test::SampleDataFolder()));  // stale.ini is gone
  // Only the extraction folder is left in %TEMP%: the temporary archive was deleted.
  const auto left = ListTree(temp.Path());
  for (const auto& [path, bytes] : left) EXPECT_EQ(path.rfind(L"ZAA_FW\\", 0), 0u) << Narrow(path);
}

TEST(ExtractAndRelaunch, RetriesTheSplitElevenTimesThenGivesUp) {
  ScratchFolder temp(L"extract-split-retry");
  ScopedTempFolder useTemp(temp.Path());
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(temp / L"missing.exe", relaunch.Hook());
  EXPECT_FALSE(result.Relaunched());
  EXPECT_EQ(result.strProgramCopy, L"");
  EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(11, 100));  // after each of the 11 attempts
  EXPECT_TRUE(relaunch.copies.empty());
}

TEST(ExtractAndRelaunch, ASourceThatAppearsDuringTheRetriesIsExtracted) {
  ScratchFolder scratch(L"extract-late");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder temp(L"extract-late-temp");
  ScopedTempFolder useTemp(temp.Path());
  const std::wstring late = scratch / L"Late.exe";
  fw_sim::VirtualClock clock;
  clock.SetAfterSleep([&](uint64_t now) {
    if (now == 300) CopyFileW(shipped.c_str(), late.c_str(), FALSE);
  });
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  EXPECT_EQ(fw::ExtractAndRelaunch(late, relaunch.Hook()).strProgramCopy, temp / L"ZAA_FW\\FW.exe");
  EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(3, 100));
  EXPECT_EQ(relaunch.copies.size(), 1u);
}

// A file where the extraction folder belongs is no folder to remove: the extraction ends at once,
// the file stays, and nothing is split or unpacked.
TEST(ExtractAndRelaunch, AFileWhereTheFolderBelongsEndsTheExtractionAtOnce) {
  ScratchFolder scratch(L"extract-nocopy");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder temp(L"extract-nocopy-temp");
  ScopedTempFolder useTemp(temp.Path());
  ASSERT_TRUE(WriteText(temp / L"ZAA_FW", "in the way"));
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(shipped, relaunch.Hook());
  EXPECT_FALSE(result.Relaunched());
  EXPECT_EQ(result.failure.systemError, DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_EQ(
      ListTree(temp.Path()),
      (std::map<std::wstring, std::vector<char>>{{L"ZAA_FW", {'i', 'n', ' ', 't', 'h', 'e', ' ', 'w', 'a', 'y'}}}));
}

}  // namespace
