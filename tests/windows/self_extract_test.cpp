// Self-extraction on real files with %TEMP% pointed at a scratch folder and the relaunch
// recorded: the copy, the unpacking beside it from the updater itself, a folder of its own for
// each run, and an earlier extraction folder left as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "package/package_test.h"
#include "package/self_extract.h"
#include "package/zip_helper.h"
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

TEST(ExtractAndRelaunch, UnpacksIntoAFolderOfItsOwnRelaunchesTheCopyAndWritesNothingElse) {
  ScratchFolder scratch(L"extract");
  const std::wstring shipped = MakeShippedUpdater(scratch);
  ScratchFolder temp(L"extract-temp");
  ScopedTempFolder useTemp(temp.Path());
  // An earlier extraction with read-only, hidden and system files stays as it is.
  const std::wstring earlier = temp / L"ZAA_FW";
  const std::wstring& folder = earlier;
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(folder + L"\\Data\\stale.ini", "old"));
  ASSERT_TRUE(WriteText(folder + L"\\FW.exe", "old program"));
  ASSERT_TRUE(
      SetFileAttributesW((folder + L"\\Data\\stale.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW((folder + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  const auto earlierTree = ListTree(earlier);

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const std::wstring copy = fw::ExtractAndRelaunch(shipped, relaunch.Hook()).strProgramCopy;
  const std::wstring fresh = fw::test::OnlyExtractionFolderIn(temp.Path());
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(copy, fresh + L"\\FW.exe");
  EXPECT_EQ(relaunch.copies, std::vector<std::wstring>{copy});
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(ListTree(fresh + L"\\Data"), ListTree(fw::test::SampleDataFolder()));
  EXPECT_EQ(ListTree(earlier), earlierTree);
  // Nothing else is in %TEMP%: no temporary archive was ever written.
  for (const auto& [path, bytes] : ListTree(temp.Path()))
    EXPECT_TRUE(path.rfind(L"ZAA_FW\\", 0) == 0 || path.rfind(fresh.substr(temp.Path().size() + 1) + L"\\", 0) == 0)
        << Narrow(path);

  // A second run makes a folder of its own again.
  RecordedRelaunch again;
  const std::wstring second = fw::ExtractAndRelaunch(shipped, again.Hook()).strProgramCopy;
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, copy);
  EXPECT_EQ(fw::test::ExtractionFoldersIn(temp.Path()).size(), 2u);
}

// The updater is opened once, at the start: a file that cannot be opened then ends the extraction
// at once, with nothing written.
TEST(ExtractAndRelaunch, AnUpdaterThatCannotBeOpenedEndsTheExtractionAtOnce) {
  ScratchFolder temp(L"extract-missing");
  ScopedTempFolder useTemp(temp.Path());
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  const fw::ExtractionResult result = fw::ExtractAndRelaunch(temp / L"missing.exe", relaunch.Hook());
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
  ScopedTempFolder useTemp(temp.Path());
  ASSERT_TRUE(WriteText(temp / L"ZAA_FW", "in the way"));
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  RecordedRelaunch relaunch;
  EXPECT_TRUE(fw::ExtractAndRelaunch(shipped, relaunch.Hook()).Relaunched());
  EXPECT_EQ(fw::test::ReadText(temp / L"ZAA_FW"), "in the way");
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
    ScopedTempFolder useTemp(temp.Path());
    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    std::vector<char> started;
    const fw::ExtractionResult result = fw::ExtractAndRelaunch(scratch / L"Updater.exe", [&](const std::wstring& copy) {
      started = ReadFileBytes(copy);
      return fw::StepFailure();
    });
    EXPECT_TRUE(result.Relaunched()) << name;
    EXPECT_TRUE(started == program) << name << ": the entry reached the copy";
    EXPECT_EQ(fw::test::ReadText(fw::test::OnlyExtractionFolderIn(temp.Path()) + L"\\Data\\info.ini"), "[x]\r\n")
        << name;
  }
}

}  // namespace
