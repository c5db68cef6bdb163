// The split of a shipped updater on every shape of file: what it writes and returns, with
// packages larger than one piece of the copy, and the memory it needs for a large package.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <unzip.h>
#include <zip.h>
// After the two above, which bring the declarations it builds on.
#include <iowin32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "pe/appended_package.h"
#include "program_layout_of.h"
#include "selfextract/own_program_file.h"
#include "selfextract/program_copy.h"
#include "archive/zip_helper.h"
#include "signed_layout.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScopedTempFolder;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;

// Bytes that differ from piece to piece, so a piece written twice or left out shows.
std::vector<char> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<char> bytes(size);
  std::uint32_t state = seed;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = char(state >> 24);
  }
  return bytes;
}

std::vector<char> Join(const std::vector<char>& a, const std::vector<char>& b) {
  std::vector<char> bytes = a;
  bytes.insert(bytes.end(), b.begin(), b.end());
  return bytes;
}

// Writes the program copy of `source` as the self-extraction does, through the handle it holds.
fw::StepFailure WriteCopy(const std::wstring& source, const std::wstring& copy, fw::OwnProgramFile& own) {
  if (fw::StepFailure failure = fw::OpenOwnProgramFile(source, own); failure.Failed()) return failure;
  return fw::WriteProgramCopy(own.file.Get(), own.layout, copy);
}

TEST(ProgramCopy, KeepsItsOutcomeForEveryShapeOfFile) {
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  ASSERT_EQ(fw::test::ImageSizeOf(fw::test::FwExePath()), program.size());
  // Headers whose computed image is 512 bytes (e_lfanew 64, no sections).
  std::vector<char> tiny(512, '\0');
  tiny[60] = 64;

  struct Case {
    const wchar_t* name;
    std::vector<char> image, package;
    bool copyCreatable = true;
    bool archiveCreatable = true;
    // What the split gives: an archive path or not, and which files it wrote.
    bool returnsArchive = true;
    bool writesCopy = true;
    bool writesArchive = true;
    std::vector<char> certificate = {};  // ends the source
    std::vector<char> copy = {};         // what the copy holds, when it is not `image`
  };
  // A signed updater: the image names the certificate behind the package.
  const std::vector<char> certificate = fw::test::CertificateTable(0x5A8);
  const std::vector<char> signedPackage = Pattern(2 * 1024 * 1024 + 7, 6);
  const std::vector<char> signedImage = fw::test::WithSecurityEntry(
      program, std::uint32_t(program.size() + signedPackage.size()), std::uint32_t(certificate.size()));
  const std::vector<char> signedTool =
      fw::test::WithSecurityEntry(program, std::uint32_t(program.size()), std::uint32_t(certificate.size()));
  std::vector<Case> cases = {
      {L"package of several pieces", program, Pattern(3 * 1024 * 1024 + 12345, 1)},
      {L"package of exactly one piece", tiny, Pattern(1024 * 1024, 2)},
      {L"small package", program, Pattern(100, 3)},
      {L"no package", program, {}},
      {L"image alone, tiny", tiny, {}},
      {L"copy cannot be created", program, Pattern(5000, 4), false, true, true, false, true},
      // The certificate belongs to neither part, and the copy no longer claims one.
      {L"signed updater", signedImage, signedPackage, true, true, true, true, true, certificate,
       fw::test::WithoutSignatureFields(signedImage)},
      {L"signed tool",
       signedTool,
       {},
       true,
       true,
       true,
       true,
       true,
       certificate,
       fw::test::WithoutSignatureFields(signedTool)},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch(std::wstring(L"split-shape-") + c.name);
    const std::wstring source = scratch / L"Updater.exe";
    ASSERT_TRUE(WriteFileBytes(source, Join(Join(c.image, c.package), c.certificate)));
    const std::wstring copy = c.copyCreatable ? scratch / L"FW.exe" : scratch / L"missing\\FW.exe";

    fw::OwnProgramFile own;
    EXPECT_EQ(!WriteCopy(source, copy, own).Failed(), c.writesCopy) << Narrow(c.name);
    EXPECT_EQ(Exists(copy), c.writesCopy) << Narrow(c.name);
    // The package lies where the layout says, the certificate outside it.
    EXPECT_EQ(own.layout.lengthWithoutCertificate - own.layout.imageSize, c.package.size()) << Narrow(c.name);
    if (!c.writesCopy) continue;
    const std::vector<char> expected = c.copy.empty() ? c.image : c.copy;
    EXPECT_EQ(ReadFileBytes(copy), expected) << Narrow(c.name);
    fw::FileHandle held;
    EXPECT_FALSE(fw::HoldMatchingProgramCopy(own.file.Get(), own.layout, copy, held).Failed()) << Narrow(c.name);
    // Held, the copy can be neither written nor replaced.
    EXPECT_EQ(CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << Narrow(c.name);
    EXPECT_FALSE(MoveFileExW(copy.c_str(), (scratch / L"moved.exe").c_str(), 0)) << Narrow(c.name);
  }
}

// The copy is checked by its bytes, not its size: a copy of the same size with other bytes (or
// one byte longer or shorter) is refused.
TEST(ProgramCopy, ACopyWithOtherBytesIsRefused) {
  ScratchFolder scratch(L"copy-check");
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  const std::wstring source = scratch / L"Updater.exe";
  ASSERT_TRUE(WriteFileBytes(source, Join(program, Pattern(5000, 9))));
  const std::wstring copy = scratch / L"FW.exe";
  fw::OwnProgramFile own;
  ASSERT_FALSE(WriteCopy(source, copy, own).Failed());
  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  std::vector<char> flipped = program;
  flipped[program.size() / 2] ^= 1;
  std::vector<char> longer = program;
  longer.push_back('x');
  const Case cases[] = {{"one byte flipped", flipped},
                        {"one byte more", longer},
                        {"one byte less", std::vector<char>(program.begin(), program.end() - 1)}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(copy, c.bytes));
    fw::FileHandle held;
    const fw::StepFailure failure = fw::HoldMatchingProgramCopy(own.file.Get(), own.layout, copy, held);
    EXPECT_EQ(failure.systemError, DWORD(ERROR_FILE_CORRUPT)) << c.name;
    EXPECT_FALSE(held) << c.name;
  }
}

TEST(ProgramCopy, FilesItCannotCopyGiveNoCopy) {
  ScratchFolder scratch(L"split-refused");
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  fw::OwnProgramFile own;
  EXPECT_EQ(WriteCopy(scratch / L"missing.exe", scratch / L"c1.exe", own).systemError, DWORD(ERROR_FILE_NOT_FOUND));
  // Shorter than its image: ERROR_BAD_FORMAT, and no copy.
  ASSERT_TRUE(WriteFileBytes(scratch / L"cut.exe", std::vector<char>(program.begin(), program.end() - 1)));
  EXPECT_TRUE(WriteCopy(scratch / L"cut.exe", scratch / L"c2.exe", own).Failed());
  EXPECT_FALSE(Exists(scratch / L"c2.exe"));
}

// The peaks of this process's memory: private bytes (page file usage) and working set.
struct MemoryPeaks {
  std::uint64_t pagefile = 0, workingSet = 0;
};
MemoryPeaks Peaks() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return {counters.PeakPagefileUsage, counters.PeakWorkingSetSize};
}

constexpr wchar_t kChildVariable[] = L"FW_SPLIT_MEMORY_CHILD";
constexpr std::uint64_t kBound = 64ull * 1024 * 1024;

// The work measured, run in a process of its own (this binary started again for this test
// alone) so that no earlier test's peak hides it: split a large updater and unpack its
// package, and write the growth of the peaks to the file the parent named.
TEST(SplitMemoryChild, SplitAndUnpackOfTheLargeUpdater) {
  const std::wstring report = fw::test::EnvironmentValue(kChildVariable);
  if (report.empty()) GTEST_SKIP() << "runs only when SplitMemory.StaysBoundedForALargePackage starts it";
  const std::wstring folder = report.substr(0, report.rfind(L'\\'));
  ScopedTempFolder useTemp(folder + L"\\temp");
  const MemoryPeaks before = Peaks();
  fw::OwnProgramFile own;
  ASSERT_FALSE(WriteCopy(folder + L"\\Updater.exe", folder + L"\\FW.exe", own).Failed());
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\unpacked").c_str(), nullptr));
  ASSERT_NE(fw::UnzipArchive(own.file.Get(), own.layout.imageSize,
                             own.layout.lengthWithoutCertificate - own.layout.imageSize, folder + L"\\unpacked")
                .outcome,
            fw::UnpackOutcome::kFailed);
  const MemoryPeaks after = Peaks();
  // A peak that reads lower than before is no growth: under the emulator, Wine's peaks of a 32-bit
  // process were seen to fall by under 1 MiB between two readings (and wrap here as unsigned).
  auto growth = [](std::uint64_t from, std::uint64_t to) { return to > from ? to - from : 0; };
  const std::string text = std::to_string(growth(before.pagefile, after.pagefile)) + " " +
                           std::to_string(growth(before.workingSet, after.workingSet));
  ASSERT_TRUE(fw::test::WriteText(report, text));
}

// Writes an archive with one stored entry of `size` patterned bytes, piece by piece.
bool WriteLargeArchive(const std::wstring& path, std::uint64_t size) {
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return false;
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2024;
  info.tmz_date.tm_mday = 1;
  bool ok = zipOpenNewFileInZip64(zip, "Data/large.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) == ZIP_OK;
  const std::vector<char> piece = Pattern(1024 * 1024 + 7, 9);
  for (std::uint64_t done = 0; ok && done < size; done += piece.size()) {
    const unsigned count = unsigned(std::min<std::uint64_t>(piece.size(), size - done));
    ok = zipWriteInFileInZip(zip, piece.data(), count) == ZIP_OK;
  }
  ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

TEST(SplitMemory, StaysBoundedForALargePackage) {
  ScratchFolder scratch(L"split-memory");
  ASSERT_TRUE(CreateDirectoryW((scratch / L"temp").c_str(), nullptr));
  const std::wstring package = scratch / L"package.zip";
  // 200 MiB unless FW_SPLIT_MEMORY_MIB asks for another size (a long run on demand).
  const std::wstring asked = fw::test::EnvironmentValue(L"FW_SPLIT_MEMORY_MIB");
  const std::uint64_t packageSize = (asked.empty() ? 200ull : std::stoull(asked)) * 1024 * 1024;
  ASSERT_TRUE(WriteLargeArchive(package, packageSize));
  {
    // The updater: FW.exe, then the archive, appended piece by piece.
    const std::wstring updater = scratch / L"Updater.exe";
    ASSERT_TRUE(CopyFileW(fw::test::FwExePath().c_str(), updater.c_str(), FALSE));
    fw::FileHandle out(CreateFileW(updater.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    fw::FileHandle in(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(out && in);
    std::vector<char> piece(1024 * 1024);
    DWORD read = 0;
    while (ReadFile(in.Get(), piece.data(), DWORD(piece.size()), &read, nullptr) && read > 0) {
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(out.Get(), piece.data(), read, &written, nullptr) && written == read);
    }
  }
  DeleteFileW(package.c_str());

  // This binary again, for the child test alone; a watchdog ends it if it hangs.
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::wstring report = scratch / L"peaks.txt";
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=SplitMemoryChild.*";
  SetEnvironmentVariableW(kChildVariable, report.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  fw::KernelHandle child(process.hProcess);
  fw::KernelHandle thread(process.hThread);
  if (WaitForSingleObject(child.Get(), 600000) != WAIT_OBJECT_0) {
    TerminateProcess(child.Get(), 1);
    FAIL() << "the child did not end";
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(child.Get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);

  const std::string text = fw::test::ReadText(report);
  unsigned long long pagefile = 0, workingSet = 0;
  ASSERT_EQ(sscanf(text.c_str(), "%llu %llu", &pagefile, &workingSet), 2) << text;
  EXPECT_EQ(ReadFileBytes(scratch / L"FW.exe"), ReadFileBytes(fw::test::FwExePath()));
  WIN32_FILE_ATTRIBUTE_DATA unpacked{};
  ASSERT_TRUE(GetFileAttributesExW((scratch / L"unpacked\\Data\\large.bin").c_str(), GetFileExInfoStandard, &unpacked));
  EXPECT_EQ((std::uint64_t(unpacked.nFileSizeHigh) << 32) | unpacked.nFileSizeLow, packageSize);
  // Growth of the peaks while a 200 MiB package was split and unpacked.
  RecordProperty("peak_private_growth_bytes", std::to_string(pagefile));
  RecordProperty("peak_working_set_growth_bytes", std::to_string(workingSet));
  std::printf("split + unpack of a %llu MiB package: peak private bytes +%llu KiB, peak working set +%llu KiB\n",
              packageSize >> 20, pagefile >> 10, workingSet >> 10);
  EXPECT_LT(pagefile, kBound);
  EXPECT_LT(workingSet, kBound);
}

}  // namespace
