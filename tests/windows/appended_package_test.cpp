// The package test on real files: the built FW.exe, copies of it with bytes appended, damaged files.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "dialog_driver.h"
#include "pe/appended_package.h"
#include "program_layout_of.h"
#include "signed_layout.h"
#include "test_paths.h"

namespace {

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::vector<char> ReadAll(const std::wstring& path) {
  std::vector<char> bytes;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(::GetFileSize(file, nullptr));
  DWORD read = 0;
  ::ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  ::CloseHandle(file);
  return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

TEST(AppendedPackage, TheBuiltProgramCarriesNone) {
  const std::wstring exe = fw::test::FwExePath();
  const std::vector<char> bytes = ReadAll(exe);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(fw::test::ImageSizeOf(exe), bytes.size());
  EXPECT_EQ(fw::test::FileLengthOf(exe), bytes.size());
  EXPECT_FALSE(fw::test::HasAppendedPackage(exe));
}

TEST(AppendedPackage, BytesBehindTheImageAreAPackage) {
  const std::wstring exe = fw::test::FwExePath();
  std::vector<char> bytes = ReadAll(exe);
  const size_t image = bytes.size();
  bytes.insert(bytes.end(), {'P', 'K', 3, 4, 0, 0});
  const std::wstring shipped = TempFile(L"fw-appended-test.exe");
  WriteAll(shipped, bytes);
  EXPECT_EQ(fw::test::ImageSizeOf(shipped), image);
  EXPECT_EQ(fw::test::FileLengthOf(shipped), image + 6);
  EXPECT_TRUE(fw::test::HasAppendedPackage(shipped));
  ::DeleteFileW(shipped.c_str());
}

TEST(AppendedPackage, ACertificateEndingTheFileIsNoPackage) {
  const std::vector<char> program = ReadAll(fw::test::FwExePath());
  ASSERT_FALSE(program.empty());
  const auto image = std::uint32_t(program.size());
  const std::vector<char> package(5000, 'P'), certificate = fw::test::CertificateTable(0x5A8);
  struct Case {
    const char* name;
    std::uint32_t offset, size;  // the security directory
    std::vector<char> tail;      // behind the image
    std::uint32_t lengthWithoutCertificate;
    bool packageSeen;
  };
  std::vector<char> packageThenCertificate = package;
  packageThenCertificate.insert(packageThenCertificate.end(), certificate.begin(), certificate.end());
  std::vector<char> certificateThenByte = certificate;
  certificateThenByte.push_back('x');
  const auto withCertificate = image + std::uint32_t(certificate.size());
  const auto withBoth = image + std::uint32_t(packageThenCertificate.size());
  const Case cases[] = {
      {"signed tool", image, std::uint32_t(certificate.size()), certificate, image, false},
      {"signed updater", image + 5000, std::uint32_t(certificate.size()), packageThenCertificate, image + 5000, true},
      // Damaged or misplaced entries name no certificate: what follows the image is a package.
      {"certificate not ending the file", image, std::uint32_t(certificate.size()), certificateThenByte,
       withCertificate + 1, true},
      {"entry past the end", withCertificate + 0x1000, 0x800, certificate, withCertificate, true},
      {"entry over the image", image - 0x200, std::uint32_t(certificate.size()) + 0x200, certificate, withCertificate,
       true},
      {"size past the end", image + 5000, 0xFFFFFF00u, packageThenCertificate, withBoth, true},
  };
  const std::wstring file = TempFile(L"fw-signed-test.exe");
  for (const Case& c : cases) {
    std::vector<char> bytes = fw::test::WithSecurityEntry(program, c.offset, c.size);
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    WriteAll(file, bytes);
    EXPECT_EQ(fw::test::ImageSizeOf(file), image) << c.name;
    EXPECT_EQ(fw::test::FileLengthOf(file), bytes.size()) << c.name;
    EXPECT_EQ(fw::test::LengthWithoutCertificateOf(file), c.lengthWithoutCertificate) << c.name;
    EXPECT_EQ(fw::test::HasAppendedPackage(file), c.packageSeen) << c.name;
  }
  ::DeleteFileW(file.c_str());
}

TEST(AppendedPackage, UnreadableOrDamagedFilesCarryNone) {
  const std::wstring missing = TempFile(L"fw-no-such-file.exe");
  EXPECT_EQ(fw::test::ImageSizeOf(missing), 0u);
  EXPECT_EQ(fw::test::FileLengthOf(missing), 0u);
  EXPECT_EQ(fw::test::LengthWithoutCertificateOf(missing), 0u);
  EXPECT_FALSE(fw::test::HasAppendedPackage(missing));

  const std::wstring empty = TempFile(L"fw-empty-test.exe");
  WriteAll(empty, {});
  EXPECT_EQ(fw::test::ImageSizeOf(empty), 0u);  // an empty file cannot be mapped
  EXPECT_FALSE(fw::test::HasAppendedPackage(empty));

  // Headers cut short: the rule cannot read its fields, so the whole file is image.
  const std::vector<char> exe = ReadAll(fw::test::FwExePath());
  const std::wstring truncated = TempFile(L"fw-truncated-test.exe");
  WriteAll(truncated, std::vector<char>(exe.begin(), exe.begin() + 200));
  EXPECT_EQ(fw::test::ImageSizeOf(truncated), 200u);
  EXPECT_FALSE(fw::test::HasAppendedPackage(truncated));

  // A file held open for writing without read sharing cannot be opened: both sizes are 0.
  HANDLE locked = ::CreateFileW(truncated.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fw::test::FileLengthOf(truncated), 0u);
  EXPECT_EQ(fw::test::ImageSizeOf(truncated), 0u);
  EXPECT_FALSE(fw::test::HasAppendedPackage(truncated));
  ::CloseHandle(locked);

  ::DeleteFileW(empty.c_str());
  ::DeleteFileW(truncated.c_str());
}

}  // namespace
