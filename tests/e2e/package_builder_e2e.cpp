// The whole shipped cycle: FW.exe -zip builds an updater from a Data folder, into a model's
// folder, with a blank, an ampersand and non-ASCII characters in the paths; the updater started
// without arguments unpacks itself into a fresh ZAA_FW_<unique> in the system's temporary folder and its copy shows the
// language window. The FW.exe under test comes from FW_EXE, so the same test runs on either build.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/resource_icon_images.h"
#include "../windows/scoped_variable.h"
#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "message_box.h"
#include "pe/certificate_table.h"
#include "../windows/program_layout_of.h"
#include "pe/appended_package.h"
#include "process.h"
#include "product_files.h"
#include "screenshot.h"
#include "updater_start.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 300000;

using fw::test::CopyTree;
using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

using fw_e2e::FwExe;
using fw_e2e::FwFolder;

// Runs FW.exe -zip and returns its exit code (or 999 when it did not end in time). `onBox`
// is called with each message box it shows, which is then closed with OK.
DWORD RunBuilder(const std::wstring& data, const std::wstring& output, std::vector<fw_e2e::MessageBoxInfo>* boxes) {
  auto builder = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({FwExe(), L"-zip", data, output}));
  if (!builder) return 998;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!builder->WaitForExit(100) && GetTickCount() < deadline) {
    for (const fw_e2e::MessageBoxInfo& box : fw_e2e::ListMessageBoxes({builder->Id()})) {
      if (boxes) boxes->push_back(box);
      fw_e2e::PostCommand(box.handle, IDOK);
      fw_e2e::WaitForWindowGone(box.handle, 10000);
    }
  }
  return builder->ExitCode().value_or(999);
}

using fw::test::ResourceIcons;

// The one image of the model's exe.ico.
Chars ModelImage(const std::wstring& ico) {
  const Chars bytes = ReadFileBytes(ico);
  if (bytes.size() < 22) return {};
  DWORD size = 0, offset = 0;
  memcpy(&size, bytes.data() + 14, 4);
  memcpy(&offset, bytes.data() + 18, 4);
  if (offset > bytes.size() || size > bytes.size() - offset) return {};
  return Chars(bytes.begin() + offset, bytes.begin() + offset + size);
}

using fw_e2e::StrayProcessGuard;

class PackageBuilderCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fw_e2e::ExecutableDirectory() + L"\\builder e2e & \u00e9";
    fw::test::RemoveTree(work_);
    CreateDirectoryW(work_.c_str(), nullptr);
    CreateDirectoryW((work_ + L"\\in & \u65e5").c_str(), nullptr);
    data_ = work_ + L"\\in & \u65e5\\Data";
    CopyTree(FwFolder() + L"\\Data", data_);
  }
  // The updater, started without arguments, with a %TEMP% of its own; its copy's language window
  // is saved as `screenshot`.
  void ExpectUnpacksItselfAndItsCopyShowsTheLanguageWindow(const std::wstring& updater, const wchar_t* screenshot) {
    const std::wstring temp = work_ + L"\\temp \u00e9";
    CreateDirectoryW(temp.c_str(), nullptr);
    fw::test::ScopedTempFolder scopedTemp(temp);
    auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
    ASSERT_TRUE(extractor);

    HWND window = fw_e2e::WaitForCopysLanguageWindow(data_ + L"\\info.ini");
    StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
    ASSERT_NE(window, nullptr) << "the unpacked copy showed no language window";
    const std::wstring extracted = fw_e2e::RunsExtractionFolder();
    EXPECT_NE(copyProcess.id, extractor->Id());
    fw_e2e::SaveWindowScreenshot(window, fw_e2e::ScreenshotPath(screenshot));

    // The copy is the updater's program part, with the model's icon; the Data tree beside it.
    const Chars built = ReadFileBytes(updater);
    const Chars copy = ReadFileBytes(extracted + L"\\FW.exe");
    ASSERT_EQ(copy.size(), fw::test::ImageSizeOf(updater));
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), built.begin()));
    EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(data_));
    EXPECT_TRUE(ListTree(temp).empty());  // nothing in the user's %TEMP%

    fw_e2e::CancelCopy(window);
    // The updater waited for its copy, and its folder went with it.
    EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0));
    EXPECT_FALSE(fw::test::Exists(extracted));
  }

  std::wstring work_;
  std::wstring data_;
};

TEST_F(PackageBuilderCycle, TheBuiltUpdaterUnpacksItselfAndItsCopyShowsTheLanguageWindow) {
  const std::wstring outFolder = work_ + L"\\out \u00e9t\u00e9 & co";
  CreateDirectoryW(outFolder.c_str(), nullptr);
  CreateDirectoryW((outFolder + L"\\Quorvel KX-310").c_str(), nullptr);
  const std::wstring updater = outFolder + L"\\Quorvel KX-310\\Updater.exe";

  std::vector<fw_e2e::MessageBoxInfo> boxes;
  EXPECT_EQ(RunBuilder(data_, updater, &boxes), 0u);
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(Exists(updater));
  EXPECT_TRUE(fw::test::HasAppendedPackage(updater));
  // Only the updater is in its folder: no partial or .Modified file.
  EXPECT_EQ(ListTree(outFolder + L"\\Quorvel KX-310").size(), 1u);

  // The model's icon, read back through the system's resource loader.
  const Chars model = ModelImage(data_ + L"\\FW\\Quorvel KX-310\\exe.ico");
  ASSERT_EQ(model.size(), 16936u);
  int withModelImage = 0;
  for (const Chars& image : ResourceIcons(updater)) withModelImage += image == model ? 1 : 0;
  EXPECT_EQ(withModelImage, 1);
  // The host's wrestool and pefile read it too (tests/peers/check_built_updater.py).
  const std::wstring peerCopy = fw_e2e::ExecutableDirectory() + L"\\built-updater\\Quorvel KX-310";
  CreateDirectoryW((fw_e2e::ExecutableDirectory() + L"\\built-updater").c_str(), nullptr);
  CreateDirectoryW(peerCopy.c_str(), nullptr);
  EXPECT_TRUE(WriteFileBytes(peerCopy + L"\\Updater.exe", ReadFileBytes(updater)));

  ExpectUnpacksItselfAndItsCopyShowsTheLanguageWindow(updater, L"built-updater-language");
}

// An updater fw-pack built on the host (the test reproducible_builds writes it and names it in
// FW_PACK_UPDATER): the same bytes as FW.exe -zip, so the same start.
TEST_F(PackageBuilderCycle, AnUpdaterBuiltByFwPackUnpacksItselfAndItsCopyShowsTheLanguageWindow) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"FW_PACK_UPDATER", value, MAX_PATH);
  const std::wstring built = length > 0 && length < MAX_PATH ? value : L"";
  if (built.empty() || !Exists(built)) GTEST_SKIP() << "no updater from fw-pack (FW_PACK_UPDATER)";
  CreateDirectoryW((work_ + L"\\Quorvel KX-310").c_str(), nullptr);
  const std::wstring updater = work_ + L"\\Quorvel KX-310\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(updater, ReadFileBytes(built)));
  ExpectUnpacksItselfAndItsCopyShowsTheLanguageWindow(updater, L"fw-pack-updater-language");
}

TEST_F(PackageBuilderCycle, AnOutputFolderThatNamesNoModelKeepsTheToolsOwnIcon) {
  const std::wstring outFolder = work_ + L"\\Other & \u00e9";
  CreateDirectoryW(outFolder.c_str(), nullptr);
  const std::wstring updater = outFolder + L"\\Updater.exe";
  EXPECT_EQ(RunBuilder(data_, updater, nullptr), 0u);
  const Chars built = ReadFileBytes(updater);
  // The tool's image, with headers that claim no checksum or certificate.
  Chars tool = ReadFileBytes(FwExe());
  fw::ClearSignatureFields(reinterpret_cast<std::uint8_t*>(tool.data()), tool.size());
  ASSERT_GT(built.size(), tool.size());
  EXPECT_TRUE(std::equal(tool.begin(), tool.end(), built.begin()));
  EXPECT_EQ(fw::test::ImageSizeOf(updater), tool.size());
}

TEST_F(PackageBuilderCycle, ADataFolderThatCannotBePackedShowsTheBoxKeepsTheOldOutputAndFails) {
  const std::wstring updater = work_ + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(updater, Chars{'o', 'l', 'd'}));
  // Held open without sharing by this process, the image cannot be read by the builder.
  const std::wstring image = data_ + L"\\FW\\Quorvel KX-310\\QuorvelKX310_FW_V0.40.bin";
  HANDLE held = CreateFileW(image.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::vector<fw_e2e::MessageBoxInfo> boxes;
  const DWORD exitCode = RunBuilder(data_, updater, &boxes);
  CloseHandle(held);
  EXPECT_EQ(exitCode, 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Zip File Failed!");
  EXPECT_EQ(boxes[0].caption, L"Quorvel Firmware Tool");
  EXPECT_TRUE(boxes[0].hasIcon);
  EXPECT_EQ(ReadFileBytes(updater), (Chars{'o', 'l', 'd'}));
}

// FW_PACK_THREADS caps the packing threads but never changes the bytes: every count compresses
// the same blocks the same way. A value that names no count is journaled and the build goes on,
// on every core; so is a SOURCE_DATE_EPOCH that names no moment, whose build keeps the files'
// own times.
TEST_F(PackageBuilderCycle, PackingVariablesNeverChangeTheBytesAndUnusableValuesAreJournaled) {
  Chars text;
  for (int line = 0; text.size() < 300 * 1024; ++line) {
    const std::string row =
        "row " + std::to_string(line) + " of a scanner's release notes, " + std::to_string(line * 7919 % 1000) + "\r\n";
    text.insert(text.end(), row.begin(), row.end());
  }
  const std::wstring data = work_ + L"\\threads data";
  CreateDirectoryW(data.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(data + L"\\notes.txt", text));
  // A package, so that the only journal lines are the ones about the variables.
  ASSERT_TRUE(WriteFileBytes(data + L"\\Additional.ini", Chars{'[', ']'}));
  ASSERT_TRUE(WriteFileBytes(data + L"\\info.ini", Chars{'[', ']'}));

  struct Case {
    const wchar_t* threads;
    const wchar_t* epoch;
    const char* journaled;  // what the journal line says, or null
  };
  const Case cases[] = {{L"1", L"1700000000", nullptr},
                        {L"4", L"1700000000", nullptr},
                        {L"many", L"1700000000", "\twhat=FW_PACK_THREADS names no thread count"},
                        {L"2", L"soon", "\twhat=SOURCE_DATE_EPOCH names no whole number of seconds"}};
  Chars first;
  for (const Case& c : cases) {
    const fw::test::ScopedVariable threads(L"FW_PACK_THREADS", c.threads);
    const fw::test::ScopedVariable epoch(L"SOURCE_DATE_EPOCH", c.epoch);
    const fw::test::JournalWatch journal;
    const std::wstring updater = work_ + L"\\threads " + c.threads + L".exe";
    EXPECT_EQ(RunBuilder(data, updater, nullptr), 0u) << c.threads;
    const Chars built = ReadFileBytes(updater);
    if (first.empty()) first = built;
    // The bad epoch's build carries the file's own time instead.
    EXPECT_EQ(built == first, c.epoch == std::wstring(L"1700000000")) << c.threads;
    if (c.journaled)
      EXPECT_TRUE(journal.HasLineWith({"\tsource=package builder\t", c.journaled})) << c.threads << journal.Added();
    else
      EXPECT_TRUE(journal.Added().empty()) << c.threads << journal.Added();
  }
}

// The builder as a build script runs it: a Data folder that is not there ends with 1 and a
// journal line that names it; an empty one is packed (the builder's behaviour since the first
// release) with a warning in the journal.
TEST_F(PackageBuilderCycle, AMissingDataFolderEndsWithOneAndAnEmptyOneIsPackedWithAWarning) {
  const std::wstring updater = work_ + L"\\Updater.exe";
  {
    const fw::test::JournalWatch journal;
    std::vector<fw_e2e::MessageBoxInfo> boxes;
    EXPECT_EQ(RunBuilder(work_ + L"\\NoData", updater, &boxes), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Exists(updater));
    EXPECT_TRUE(journal.HasLineWith(
        {"\tsource=package builder\t", "what=finding the Data folder ", "NoData: there is no such folder\t"}))
        << journal.Added();
  }
  const std::wstring empty = work_ + L"\\empty\\Data";
  CreateDirectoryW((work_ + L"\\empty").c_str(), nullptr);
  CreateDirectoryW(empty.c_str(), nullptr);
  const fw::test::JournalWatch journal;
  EXPECT_EQ(RunBuilder(empty, updater, nullptr), 0u);
  EXPECT_TRUE(fw::test::HasAppendedPackage(updater));
  EXPECT_TRUE(journal.HasLineWith({"\tsource=package builder\t", "what=warning: ", "empty\\Data is not a package "}))
      << journal.Added();
}

}  // namespace
