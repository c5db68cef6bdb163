// Self-extraction with each call of the file-system layer failing in turn (as the most trusted
// storage code is tested): from the first call on, until a run reaches its end without reaching
// the failing call. Each run must end either relaunched with the whole output, or as a failure
// with a journal line naming the step and the error it got, without a crash, without a relaunch,
// and with nothing changed outside %TEMP% (the updater and its folder).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "journal/update_journal.h"
#include "journal_watch.h"
#include "selfextract/self_extract.h"
#include "archive_files.h"
#include "extraction_folders.h"
#include "recorded_relaunch.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/clock.h"

namespace {

using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScopedTempFolder;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using fw::test::WriteText;

// Updater.exe in `scratch`: FW.exe with the sample package's archive behind it.
std::wstring MakeUpdater(const ScratchFolder& scratch) {
  const std::wstring archive = scratch / L"package.zip";
  EXPECT_FALSE(fw::test::PackFolderToFile(fw::test::SampleDataFolder(), archive).Failed());
  std::vector<char> bytes = ReadFileBytes(fw::test::FwExePath());
  const std::vector<char> package = ReadFileBytes(archive);
  bytes.insert(bytes.end(), package.begin(), package.end());
  DeleteFileW(archive.c_str());
  const std::wstring updater = scratch / L"Updater.exe";
  EXPECT_TRUE(WriteFileBytes(updater, bytes));
  return updater;
}

// What an earlier run left: read-only and hidden files in folders, which no later run touches.
void LeaveEarlierExtraction(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\Data").c_str(), nullptr);
  CreateDirectoryW((folder + L"\\Data\\FW").c_str(), nullptr);
  WriteText(folder + L"\\FW.exe", "old program");
  WriteText(folder + L"\\Data\\info.ini", "old");
  WriteText(folder + L"\\Data\\FW\\stale.txt", "old");
  SetFileAttributesW((folder + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((folder + L"\\Data\\info.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
}

// A tree as its paths with their sizes and a hash of their bytes: a difference prints readably.
std::map<std::wstring, std::string> TreeDigest(const std::wstring& root) {
  std::map<std::wstring, std::string> digest;
  for (const auto& [path, bytes] : ListTree(root)) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    digest[path] = std::to_string(bytes.size()) + " bytes, " + std::to_string(hash);
  }
  return digest;
}

std::string ErrorField(std::uint32_t error) { return "\terror=" + std::to_string(error) + " "; }

struct InjectionRun {
  bool injected = false;
  std::uint64_t calls = 0;
};

// One run of the self-extraction with call `failAt` failing with `error` (once, or from there on).
InjectionRun RunWithFailure(const std::wstring& updater, const ScratchFolder& scratch, std::uint64_t failAt,
                            std::uint32_t error, bool persistent) {
  const std::string run = "call " + std::to_string(failAt) + (persistent ? " on" : "");
  ScratchFolder temp(L"inject-temp");
  const std::wstring earlier = temp / L"ZAA_FW";
  LeaveEarlierExtraction(earlier);
  const auto earlierBefore = TreeDigest(earlier);
  const auto outsideBefore = TreeDigest(scratch.Path());

  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  fw::test::RecordedRelaunch relaunch;
  const fw::test::JournalWatch journal;
  InjectionRun result;
  fw::ExtractionResult extraction;
  {
    fw_sim::ScopedFileFailure failure(failAt, error, persistent);
    extraction = fw::ExtractAndRelaunch(updater, relaunch.Hook(), fw::test::PlaceIn(temp.Path()));
    result.injected = failure.Injected();
    result.calls = failure.Calls();
  }

  EXPECT_EQ(TreeDigest(scratch.Path()), outsideBefore) << run << ": the updater's folder changed";
  EXPECT_EQ(TreeDigest(earlier), earlierBefore) << run << ": an earlier extraction was touched";
  // The run's folder goes at its end; one that could not go is named in a journal note.
  const auto left = fw::test::ExtractionFoldersIn(temp.Path());
  EXPECT_LE(left.size(), 1u) << run;
  if (!left.empty()) {
    EXPECT_TRUE(result.injected) << run;
    EXPECT_TRUE(journal.HasLineWith({"\tnote\tsource=self-extract\twhat=the extraction folder " + Narrow(left.front()) +
                                     " stays for the next run"}))
        << run << ": " << journal.Added();
  }
  if (extraction.Relaunched() && relaunch.copies.size() != 1) {
    ADD_FAILURE() << run << ": started " << relaunch.copies.size() << " copies";
  } else if (extraction.Relaunched()) {
    // Done means done: the copy started is the whole program, beside the whole package.
    EXPECT_EQ(extraction.strProgramCopy, relaunch.copies.front()) << run;
    EXPECT_EQ(fw::test::FolderOfCopy(relaunch.copies.front()).rfind(temp / fw::kExtractionFolderPrefix, 0), 0u) << run;
    std::map<std::wstring, std::vector<char>> data;
    for (const auto& [path, bytes] : relaunch.folders.front()) {
      if (path == L"Data\\") continue;
      if (path == L"FW.exe")
        EXPECT_TRUE(bytes == ReadFileBytes(fw::test::FwExePath())) << run;
      else if (path.rfind(L"Data\\", 0) == 0 && path.size() > 5)
        data[path.substr(5)] = bytes;
      else
        ADD_FAILURE() << run << ": " << Narrow(path);
    }
    EXPECT_TRUE(data == ListTree(fw::test::SampleDataFolder())) << run;
  } else {
    EXPECT_TRUE(result.injected) << run
                                 << ": failed without an injected failure: " << Narrow(extraction.failure.strStep);
    EXPECT_TRUE(relaunch.copies.empty()) << run;
    EXPECT_EQ(extraction.strProgramCopy, L"") << run;
    EXPECT_FALSE(extraction.failure.strStep.empty()) << run;
    // A failure from one failed call carries that call's error.
    if (!persistent)
      EXPECT_EQ(extraction.failure.systemError, error) << run << ": " << Narrow(extraction.failure.strStep);
    EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource=self-extract\twhat=" + Narrow(extraction.failure.strStep),
                                     ErrorField(extraction.failure.systemError)}))
        << run << ": " << journal.Added();
  }
  return result;
}

// Every call from the first to the last, each failing once and each failing from there on.
TEST(SelfExtractInjection, EveryFileSystemCallFailingInTurnEndsInTheWholeOutputOrAReportedFailure) {
  ScratchFolder scratch(L"inject-updater");
  const std::wstring updater = MakeUpdater(scratch);
  const struct {
    std::uint32_t error;
    bool persistent;
  } modes[] = {{ERROR_ACCESS_DENIED, false}, {ERROR_DISK_FULL, true}};
  for (const auto& mode : modes) {
    std::uint64_t failAt = 1;
    std::uint64_t calls = 0;
    for (;; ++failAt) {
      const InjectionRun run = RunWithFailure(updater, scratch, failAt, mode.error, mode.persistent);
      if (!run.injected) {
        calls = run.calls;
        break;
      }
      ASSERT_LT(failAt, 5000u) << "the runs do not come to an end";
    }
    EXPECT_GT(calls, 10u);
    std::printf("self-extraction: %llu file-system calls, each failed %s\n", static_cast<unsigned long long>(calls),
                mode.persistent ? "from there on" : "once");
  }
}

}  // namespace
