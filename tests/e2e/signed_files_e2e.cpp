// Signed programs (Authenticode, signed by osslsigncode with a throwaway certificate that
// tests/e2e/signed_files.py makes; CTest names its folder in FW_SIGNED_DIR): the signed tool is
// the tool, not an updater; a signed updater unpacks the archive between its image and its
// certificate; a damaged security directory is read as no certificate.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "controls.h"
#include "dialog_actions.h"
#include "pe/certificate_table.h"
#include "../windows/program_layout_of.h"
#include "pe/appended_package.h"
#include "process.h"
#include "screenshot.h"
#include "updater_start.h"
#include "window_finder.h"
#include "window_info.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::RemoveTree;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

std::wstring SignedDir() { return fw_e2e::PathFromEnvironment(L"FW_SIGNED_DIR"); }
std::wstring SignedTool() { return SignedDir() + L"\\tool\\FW.exe"; }

// A folder of this test beside the binary, made anew.
std::wstring WorkFolder(const std::wstring& name) {
  const std::wstring folder = fw_e2e::ExecutableDirectory() + L"\\signed-files\\" + name;
  ::CreateDirectoryW((fw_e2e::ExecutableDirectory() + L"\\signed-files").c_str(), nullptr);
  RemoveTree(folder);
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// The certificate table a file's security directory names, read by the product's own rule.
std::optional<fw::CertificateTable> TrailingCertificate(const std::wstring& path) {
  const Chars bytes = ReadFileBytes(path);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return fw::FindTrailingCertificate(data, bytes.size(), fw::test::ImageSizeOf(path), bytes.size());
}

// What the unpacked copy of a signed updater holds: its image, no longer claiming a certificate.
Chars UnsignedImageOf(const std::wstring& updater) {
  Chars image = ReadFileBytes(updater);
  image.resize(fw::test::ImageSizeOf(updater));
  fw::ClearSignatureFields(reinterpret_cast<std::uint8_t*>(image.data()), image.size());
  return image;
}

TEST(SignedFiles, TheSignedToolShowsItsMainWindowAndUnpacksNothing) {
  ASSERT_FALSE(SignedDir().empty()) << "run through CTest (the signed_files fixture)";
  const std::wstring tool = SignedTool();
  const auto table = TrailingCertificate(tool);
  ASSERT_TRUE(table) << "the tool is not signed";
  EXPECT_EQ(table->offset, fw::test::ImageSizeOf(tool));
  EXPECT_FALSE(fw::test::HasAppendedPackage(tool));

  const std::wstring temp = WorkFolder(L"tool-temp");
  const fw::test::ScopedTempFolder useTemp(temp);
  auto process = fw_e2e::Process::Start(fw_e2e::QuoteArgument(tool));
  ASSERT_TRUE(process);
  fw_e2e::WindowQuery query;
  query.processIds = {process->Id()};
  query.className = L"#32770";
  HWND window = fw_e2e::WaitForWindow(query, fw_e2e::kUpdaterTimeoutMs);
  ASSERT_NE(window, nullptr) << "the signed tool showed no window";
  const auto info = fw_e2e::DescribeWindow(window);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->caption, L"Quorvel Firmware Tool");
  EXPECT_NE(fw_e2e::FindControlByClass(*info, L"SysListView32"), nullptr);
  ASSERT_TRUE(fw_e2e::ClickButton(window, IDOK));
  EXPECT_TRUE(process->WaitForExit(fw_e2e::kUpdaterTimeoutMs));
  EXPECT_EQ(process->ExitCode(), std::optional<DWORD>(0));
  EXPECT_TRUE(ListTree(temp).empty());
}

// Starts a signed updater from its own folder with a private %TEMP%, and checks the whole
// self-extraction: no window, exit code 0, the copy's language window, the unpacked tree.
void ExpectSignedUpdaterUnpacks(const std::wstring& signedUpdater, const std::wstring& name) {
  ASSERT_FALSE(SignedDir().empty()) << "run through CTest (the signed_files fixture)";
  ASSERT_TRUE(TrailingCertificate(signedUpdater)) << "the updater is not signed";
  ASSERT_TRUE(fw::test::HasAppendedPackage(signedUpdater));
  const std::wstring work = WorkFolder(name);
  const std::wstring updater = work + L"\\Updater.exe";
  ASSERT_TRUE(::CopyFileW(signedUpdater.c_str(), updater.c_str(), FALSE));
  const std::wstring temp = work + L"\\temp";
  ::CreateDirectoryW(temp.c_str(), nullptr);
  const fw::test::ScopedTempFolder useTemp(temp);

  fw_e2e::StartOptions options;
  options.workingDirectory = work;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater), options);
  ASSERT_TRUE(extractor);
  HWND window = fw_e2e::WaitForCopysLanguageWindow(SignedDir() + L"\\tool\\Data\\info.ini");
  fw_e2e::StrayProcessGuard copy{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the unpacked copy showed no language window";
  const std::wstring extracted = fw_e2e::RunsExtractionFolder();
  EXPECT_NE(copy.id, extractor->Id());
  fw_e2e::SaveWindowScreenshot(window, fw_e2e::ScreenshotPath(name));

  // The copy is the image without the certificate's claim; the archive was the package alone.
  EXPECT_EQ(ReadFileBytes(extracted + L"\\FW.exe"), UnsignedImageOf(updater));
  EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(SignedDir() + L"\\tool\\Data"));
  EXPECT_TRUE(ListTree(temp).empty());  // nothing in the user's %TEMP%
  fw_e2e::CancelCopy(window);
  EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0));
  EXPECT_FALSE(fw::test::Exists(extracted));
}

TEST(SignedFiles, TheSignedUpdaterUnpacksItsArchiveAndItsCopyShowsTheLanguageWindow) {
  ExpectSignedUpdaterUnpacks(SignedDir() + L"\\updater\\Updater.exe", L"signed-updater");
}

TEST(SignedFiles, AnUpdaterBuiltBySignedToolAndSignedAgainUnpacks) {
  // The fixture built it with the signed tool's -zip (exit code 0) and signed the result.
  ExpectSignedUpdaterUnpacks(SignedDir() + L"\\signed-builder\\Updater.exe", L"signed-builder-updater");
}

TEST(SignedFiles, ADamagedSecurityDirectoryIsReadAsNoCertificate) {
  ASSERT_FALSE(SignedDir().empty()) << "run through CTest (the signed_files fixture)";
  const Chars tool = ReadFileBytes(SignedTool());
  const std::uint32_t image = fw::test::ImageSizeOf(SignedTool());
  const auto fields = fw::FindSignatureFields(reinterpret_cast<const std::uint8_t*>(tool.data()), tool.size());
  ASSERT_TRUE(fields);
  struct Case {
    const wchar_t* name;
    std::uint32_t offset, size;
  };
  const Case cases[] = {
      {L"past-the-end", std::uint32_t(tool.size()) + 0x1000, 0x800},
      {L"over-the-image", image - 0x200, std::uint32_t(tool.size()) - (image - 0x200)},
      {L"size-past-the-end", image, 0xFFFFFF00u},
  };
  for (const Case& c : cases) {
    const std::string what = fw::test::Narrow(c.name);
    const std::wstring work = WorkFolder(std::wstring(L"damaged-") + c.name);
    Chars damaged = tool;
    std::memcpy(damaged.data() + fields->securityEntry, &c.offset, 4);
    std::memcpy(damaged.data() + fields->securityEntry + 4, &c.size, 4);
    const std::wstring file = work + L"\\FW.exe";
    ASSERT_TRUE(WriteFileBytes(file, damaged));

    // As without a certificate: the bytes behind the image are taken for a package.
    EXPECT_EQ(fw::test::ImageSizeOf(file), image) << what;
    EXPECT_EQ(fw::test::LengthWithoutCertificateOf(file), damaged.size()) << what;
    EXPECT_TRUE(fw::test::HasAppendedPackage(file)) << what;

    // Started, it tries to unpack them, fails as such an updater does, and says so.
    const std::wstring temp = work + L"\\temp";
    ::CreateDirectoryW(temp.c_str(), nullptr);
    const fw::test::ScopedTempFolder useTemp(temp);
    const fw::test::JournalWatch journal;
    auto process = fw_e2e::Process::Start(fw_e2e::QuoteArgument(file));
    ASSERT_TRUE(process) << what;
    EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*process), std::optional<DWORD>(1)) << what;
    EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource=self-extract\twhat=the package could not be unpacked: "}))
        << what << ": " << journal.Added();
  }
}

}  // namespace
