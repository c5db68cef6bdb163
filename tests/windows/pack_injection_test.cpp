// Packing a folder with each call of the file-system layer failing in turn: every run ends either
// with an archive that holds the whole folder, or with no archive at all; the folder is never
// changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "archive/zip_helper.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::ListTree;
using fw::test::ScratchFolder;

TEST(PackInjection, EveryFileSystemCallFailingInTurnGivesTheWholeArchiveOrNone) {
  const std::wstring data = fw::test::SampleDataFolder();
  const auto dataBefore = ListTree(data);
  ASSERT_FALSE(dataBefore.empty());
  ScratchFolder scratch(L"pack-inject");
  std::uint64_t calls = 0;
  for (std::uint64_t failAt = 1;; ++failAt) {
    const std::string run = "call " + std::to_string(failAt);
    const std::wstring archive = scratch / L"Data.zip";
    bool packed = false;
    bool injected = false;
    {
      fw_sim::ScopedFileFailure failure(failAt, ERROR_ACCESS_DENIED);
      packed = fw::ZipFolder(data, archive);
      injected = failure.Injected();
      calls = failure.Calls();
    }
    EXPECT_TRUE(ListTree(data) == dataBefore) << run << ": the packed folder changed";
    if (packed) {
      // Whatever was injected, an archive that is there holds the whole folder.
      const std::wstring unpacked = scratch / L"unpacked";
      const bool whole = fw::UnzipArchive(archive, unpacked) && ListTree(unpacked + L"\\Data") == dataBefore;
      EXPECT_TRUE(whole) << run << ": the archive misses part of the folder";
      fw::test::RemoveTree(unpacked);
    } else {
      EXPECT_TRUE(injected) << run << ": failed without an injected failure";
      EXPECT_FALSE(fw::test::Exists(archive)) << run << ": a partial archive was left";
    }
    ::DeleteFileW(archive.c_str());
    if (!injected) break;
    ASSERT_LT(failAt, 2000u) << "the runs do not come to an end";
  }
  EXPECT_GT(calls, 10u);
  std::printf("packing: %llu file-system calls, each failed once\n", static_cast<unsigned long long>(calls));
}

}  // namespace
