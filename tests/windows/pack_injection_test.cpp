// Packing a folder (the builder's packing, into an open file) with each call of the file-system
// layer failing in turn: every run ends either with an archive that holds the whole folder, or
// with a failure that carries the injected error; the folder is never changed. (That the builder
// then leaves no output is builder_injection_test's.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "archive/folder_packer.h"
#include "archive_files.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::ListTree;
using fw::test::ScratchFolder;

TEST(PackInjection, EveryFileSystemCallFailingInTurnGivesTheWholeArchiveOrTheInjectedFailure) {
  const std::wstring data = fw::test::SampleDataFolder();
  const auto dataBefore = ListTree(data);
  ASSERT_FALSE(dataBefore.empty());
  ScratchFolder scratch(L"pack-inject");
  std::uint64_t calls = 0;
  for (std::uint64_t failAt = 1;; ++failAt) {
    const std::string run = "call " + std::to_string(failAt);
    const std::wstring archive = scratch / L"Data.zip";
    fw::StepFailure packing;
    bool injected = false;
    {
      const fw::FileHandle file(CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(file) << run;
      fw_sim::ScopedFileFailure failure(failAt, ERROR_ACCESS_DENIED);
      packing = fw::PackFolderInto(file, data);
      injected = failure.Injected();
      calls = failure.Calls();
    }
    EXPECT_TRUE(ListTree(data) == dataBefore) << run << ": the packed folder changed";
    if (!packing.Failed()) {
      // Whatever was injected, an archive that is finished holds the whole folder.
      const std::wstring unpacked = scratch / L"unpacked";
      const bool whole = fw::test::UnpacksWhole(archive, unpacked) && ListTree(unpacked + L"\\Data") == dataBefore;
      EXPECT_TRUE(whole) << run << ": the archive misses part of the folder";
      fw::test::RemoveTree(unpacked);
    } else {
      EXPECT_TRUE(injected) << run << ": failed without an injected failure";
      EXPECT_EQ(packing.systemError, DWORD(ERROR_ACCESS_DENIED))
          << run << ": " << fw::test::Narrow(packing.strStep) << " lost the injected error";
    }
    ::DeleteFileW(archive.c_str());
    if (!injected) break;
    ASSERT_LT(failAt, 2000u) << "the runs do not come to an end";
  }
  EXPECT_GT(calls, 10u);
  std::printf("packing: %llu file-system calls, each failed once\n", static_cast<unsigned long long>(calls));
}

}  // namespace
