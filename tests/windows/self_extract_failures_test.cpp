// Self-extraction that cannot go on: an unusable %TEMP%, a damaged package, a copy that does not
// start. Each ends as a failure with one line in the update journal, and nothing is written
// where it does not belong.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "journal_watch.h"
#include "scoped_variable.h"
#include "package/self_extract.h"
#include "package/split_executable.h"
#include "package/temp_file_name.h"
#include "package/zip_helper.h"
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
    EXPECT_EQ(fw::ExtractionFolder(), L"") << Narrow(c.name);
    EXPECT_EQ(fw::MakeTempFileName(), L"") << Narrow(c.name);
    EXPECT_EQ(fw::SplitExecutable(current + L"\\FW.exe", updater), L"") << Narrow(c.name);
    DeleteFileW((current + L"\\FW.exe").c_str());

    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    RecordedRelaunch relaunch;
    const fw::test::JournalWatch journal;
    EXPECT_EQ(fw::ExtractAndRelaunch(updater, relaunch.Hook()), L"") << Narrow(c.name);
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
// is never started, and the archive stays for a look at it.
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
  EXPECT_EQ(fw::ExtractAndRelaunch(updater, relaunch.Hook()), L"");
  EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(11, 100));
  EXPECT_TRUE(relaunch.copies.empty());
  EXPECT_EQ(CountArchives(temp.Path()), 1);
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the package could not be unpacked\terror=0 "}))
      << journal.Added();
}

// The relaunch through the real ShellExecuteW of a copy that is no program: the extraction ends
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
  EXPECT_EQ(fw::ExtractAndRelaunch(updater), L"");
  EXPECT_EQ(ReadFileBytes(temp / L"ZAA_FW\\FW.exe"), image);
  EXPECT_EQ(ListTree(temp / L"ZAA_FW\\Data"), ListTree(fw::test::SampleDataFolder()));
  EXPECT_EQ(CountArchives(temp.Path()), 0);
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=relaunch of the unpacked copy failed\t"}))
      << journal.Added();
}

}  // namespace
