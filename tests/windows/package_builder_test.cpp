// The package builder in-process on real files: FW.exe joined with the packed sample package,
// from and to paths with characters a command line would take apart; the model's icon; the
// refusals and the "Zip File Failed!" box.
#include "package/package_builder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_driver.h"
#include "journal_watch.h"
#include "package/package_test.h"
#include "package/replace_icon.h"
#include "package/zip_helper.h"
#include "scoped_variable.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::CopyTree;
using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

// The program part and the package part of a built updater; the package unpacked.
struct BuiltUpdater {
  Chars program;
  std::map<std::wstring, Chars> package;
};
BuiltUpdater TakeApart(const std::wstring& updater, const std::wstring& scratch) {
  BuiltUpdater parts;
  const Chars bytes = ReadFileBytes(updater);
  const std::uint32_t image = fw::GetImageSize(updater);
  if (image == 0 || image > bytes.size()) return parts;
  parts.program.assign(bytes.begin(), bytes.begin() + image);
  const std::wstring archive = scratch + L"\\package.zip";
  WriteFileBytes(archive, Chars(bytes.begin() + image, bytes.end()));
  fw::CZipHelper helper;
  if (helper.Unpack(archive, scratch + L"\\unpacked")) parts.package = ListTree(scratch + L"\\unpacked\\Data");
  return parts;
}

// A dialog shown while `run` runs: its caption and text, or nothing when none was shown; the
// dialog is closed with OK.
struct ShownBox {
  bool shown = false;
  std::wstring caption, text;
};
template <typename Run>
ShownBox WatchForBox(Run run) {
  ShownBox box;
  fw::test::DialogDriver driver(
      [&](HWND dialog) {
        box.shown = true;
        box.caption = fw::test::WindowText(dialog);
        box.text = fw::test::WindowText(GetDlgItem(dialog, 0xFFFF));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      },
      20000);
  run();
  return box;
}

TEST(PackageBuilder, BuildsTheUpdaterFromPathsWithBlanksAmpersandsAndNonAsciiNames) {
  ScratchFolder scratch(L"builder-awkward");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  const std::wstring source = scratch.MakeSub(L"in & (out) ^%PATH%! \u00e9\u65e5");
  CopyTree(fw::test::SampleDataFolder(), source + L"\\Data");
  const std::wstring outFolder = scratch.MakeSub(L"out & \u00e9t\u00e9") + L"\\Quorvel KX-310";
  CreateDirectoryW(outFolder.c_str(), nullptr);
  const std::wstring output = outFolder + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));  // replaced, not appended to

  ShownBox box;
  fw::PackageBuildResult result;
  box = WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), source + L"\\Data", output); });
  EXPECT_FALSE(box.shown);
  EXPECT_EQ(result.nResult, 1);
  EXPECT_TRUE(result.bOutputWritten);

  // The program part is FW.exe with the model's icon, the package part the Data tree.
  const std::wstring expectedProgram = scratch / L"expected.exe";
  ASSERT_TRUE(WriteFileBytes(expectedProgram, ReadFileBytes(fw::test::FwExePath())));
  ASSERT_TRUE(fw::ReplaceIcon(source + L"\\Data\\FW\\Quorvel KX-310\\exe.ico", expectedProgram));
  const BuiltUpdater parts = TakeApart(output, scratch.MakeSub(L"apart"));
  EXPECT_EQ(parts.program, ReadFileBytes(expectedProgram));
  EXPECT_NE(parts.program, ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(parts.package, ListTree(fw::test::SampleDataFolder()));
  EXPECT_TRUE(fw::HasAppendedPackage(output));

  // Nothing else is left: no temporary archive, no partial or .Modified file beside the output.
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_EQ(ListTree(outFolder).size(), 1u);

  // The peers read this one (tests/peers/check_built_updater.py).
  const std::wstring peers = fw::test::EnvironmentValue(L"FW_PEER_DIR");
  if (!peers.empty()) {
    CreateDirectoryW((peers + L"\\builder").c_str(), nullptr);
    CreateDirectoryW((peers + L"\\builder\\Quorvel KX-310").c_str(), nullptr);
    EXPECT_TRUE(WriteFileBytes(peers + L"\\builder\\Quorvel KX-310\\Updater.exe", ReadFileBytes(output)));
  }
}

TEST(PackageBuilder, AnOutputFolderThatNamesNoModelKeepsTheToolsOwnIcon) {
  ScratchFolder scratch(L"builder-no-model");
  fw::test::ScopedTempFolder scopedTemp(scratch.MakeSub(L"temp"));
  const std::wstring output = scratch.MakeSub(L"Other Scanner") + L"\\Updater.exe";
  const fw::PackageBuildResult result =
      fw::BuildPackageExecutable(fw::test::FwExePath(), fw::test::SampleDataFolder(), output);
  EXPECT_EQ(result.nResult, 1);
  EXPECT_TRUE(result.bOutputWritten);
  const BuiltUpdater parts = TakeApart(output, scratch.MakeSub(L"apart"));
  EXPECT_EQ(parts.program, ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(parts.package, ListTree(fw::test::SampleDataFolder()));
}

// A %TEMP% that does not expand to a full path: nothing is packed or written anywhere, no box is
// shown, and the journal says why.
TEST(PackageBuilder, AnUnusableTemporaryFolderEndsTheBuildWithAJournalLine) {
  ScratchFolder scratch(L"builder-bad-temp");
  const std::wstring source = scratch.MakeSub(L"in");
  CopyTree(fw::test::SampleDataFolder(), source + L"\\Data");
  const std::wstring output = scratch / L"Updater.exe";
  fw::test::ScopedTempFolder restore(scratch.Path());
  fw::test::ScopedVariable temp(L"TEMP", L"%FW_NO_SUCH_VARIABLE%");
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result;
  const ShownBox box =
      WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), source + L"\\Data", output); });
  EXPECT_FALSE(box.shown);
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_FALSE(Exists(output));
  EXPECT_FALSE(Exists(L"%FW_NO_SUCH_VARIABLE%"));
  EXPECT_TRUE(journal.HasLineWith(
      {"\tfailure\tsource=package builder\twhat=the temporary folder does not expand to a usable path\terror=203 "}))
      << journal.Added();
}

TEST(PackageBuilder, AMissingDataFolderEndsSilentlyAndTheOldOutputIsGone) {
  ScratchFolder scratch(L"builder-no-data");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  const std::wstring output = scratch / L"Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));
  fw::PackageBuildResult result;
  const ShownBox box =
      WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output); });
  EXPECT_FALSE(box.shown);
  EXPECT_EQ(result.nResult, 0);
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_FALSE(Exists(output));
  EXPECT_TRUE(ListTree(temp).empty());
}

TEST(PackageBuilder, ADataFolderThatCannotBePackedShowsTheBoxAndWritesNothing) {
  ScratchFolder scratch(L"builder-unpackable");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  // Held open without sharing, the firmware image cannot be read.
  const std::wstring image = scratch / L"Data\\FW\\Quorvel KX-310\\QuorvelKX310_FW_V0.40.bin";
  HANDLE held = CreateFileW(image.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::wstring output = scratch / L"Updater.exe";
  fw::PackageBuildResult result;
  const ShownBox box =
      WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output); });
  CloseHandle(held);
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, L"Zip File Failed!");
  EXPECT_EQ(result.nResult, 0);
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_FALSE(Exists(output));
  EXPECT_TRUE(ListTree(temp).empty());  // the partial archive went too
}

TEST(PackageBuilder, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
  ScratchFolder scratch(L"builder-unwritable");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  // The output's folder does not exist; a missing source program cannot be copied either.
  fw::PackageBuildResult result = fw::BuildPackageExecutable(fw::test::FwExePath(), fw::test::SampleDataFolder(),
                                                             scratch / L"missing\\Updater.exe");
  EXPECT_EQ(result.nResult, 1);
  EXPECT_FALSE(result.bOutputWritten);
  result = fw::BuildPackageExecutable(scratch / L"no-such.exe", fw::test::SampleDataFolder(), scratch / L"Updater.exe");
  EXPECT_EQ(result.nResult, 1);
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_FALSE(Exists(scratch / L"Updater.exe"));
  EXPECT_EQ(ListTree(scratch.Path()).size(), 1u);  // only the temp folder, and it is empty
  EXPECT_TRUE(ListTree(temp).empty());
}

TEST(ZipFolder, AFileThatCannotBeReadFailsThePackingAndLeavesNoArchive) {
  ScratchFolder scratch(L"zip-unreadable");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  const std::wstring ini = scratch / L"Data\\info.ini";
  HANDLE held = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(fw::ZipFolder(scratch / L"Data", scratch / L"package.zip"));
  CloseHandle(held);
  EXPECT_FALSE(Exists(scratch / L"package.zip"));
  EXPECT_TRUE(fw::ZipFolder(scratch / L"Data", scratch / L"package.zip"));
}

}  // namespace
