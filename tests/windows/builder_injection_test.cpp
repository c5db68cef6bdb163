// The package builder with each call of the file-system layer failing in turn: from the first call
// on, until a run reaches its end without reaching the failing call. Each run must end either
// with the whole updater in place of the old output, or as a failure with a journal line naming
// the step and its error, the old output untouched; the Data folder never changes and nothing
// stays behind in the output's folder or %TEMP%.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "dialog_driver.h"
#include "journal_watch.h"
#include "builder/package_builder.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

const Chars kOldOutput = {'o', 'l', 'd'};

// One thread: the calls come in the same order in every run.
fw::PackOptions OneThread() {
  fw::PackOptions options;
  options.threads = 1;
  return options;
}

// Builds. The builder shows no window: a box it showed would be closed at once, and fail the test.
fw::PackageBuildResult Build(const std::wstring& data, const std::wstring& output) {
  bool shown = false;
  fw::test::DialogDriver closer(
      [&shown](HWND dialog) {
        shown = true;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      },
      20000);
  const fw::PackageBuildResult result = fw::BuildPackageExecutable(fw::test::FwExePath(), data, output, OneThread());
  EXPECT_FALSE(shown) << "the builder showed a window";
  return result;
}

struct InjectionRun {
  bool injected = false;
  std::uint64_t calls = 0;
};

struct Fixture {
  std::wstring data, outFolder, output, temp;
  Chars withIcon, withoutIcon;  // the whole updater, and the same without the model's icon
};

InjectionRun RunWithFailure(const Fixture& f, std::uint64_t failAt, std::uint32_t error, bool persistent) {
  const std::string run = "call " + std::to_string(failAt) + (persistent ? " on" : "");
  const auto dataBefore = ListTree(f.data);
  EXPECT_TRUE(WriteFileBytes(f.output, kOldOutput));
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result;
  InjectionRun outcome;
  std::vector<fw_sim::RecordedFileCall> recorded;
  {
    fw_sim::ScopedFileFailure inject(failAt, error, persistent);
    result = Build(f.data, f.output);
    outcome.injected = inject.Injected();
    outcome.calls = inject.Calls();
    recorded = inject.Recorded();
  }
  const fw_sim::RecordedFileCall* failed = failAt <= recorded.size() ? &recorded[failAt - 1] : nullptr;
  const std::string failedCall =
      failed ? Narrow(fw_sim::FileCallName(failed->call)) + " " + Narrow(failed->strPath) : "none";

  EXPECT_TRUE(ListTree(f.data) == dataBefore) << run << " (" << failedCall << "): the Data folder changed";
  EXPECT_TRUE(ListTree(f.temp).empty()) << run << " (" << failedCall << "): left in %TEMP%";
  // Only the output in its folder; a temporary file that could not be removed has its line.
  for (const auto& [name, bytes] : ListTree(f.outFolder)) {
    if (name == L"Updater.exe") continue;
    EXPECT_TRUE(persistent && journal.HasLineWith({"what=removing the temporary file "}))
        << run << " (" << failedCall << "): " << Narrow(name) << " left beside the output";
    ::DeleteFileW((f.outFolder + L"\\" + name).c_str());
  }

  const Chars output = ReadFileBytes(f.output);
  if (result.bOutputWritten) {
    // Done means the whole updater; an icon that could not be read leaves the tool's own, said
    // so with the error of the read that failed.
    if (output != f.withIcon) {
      EXPECT_TRUE(output == f.withoutIcon) << run << " (" << failedCall << "): the output is not a whole updater";
      EXPECT_TRUE(journal.HasLineWith(
          {"source=package builder", "what=giving the updater the icon ", "\terror=" + std::to_string(error) + " "}))
          << run << " (" << failedCall << "): " << journal.Added();
    }
  } else {
    EXPECT_TRUE(outcome.injected) << run << ": failed without an injected failure: " << Narrow(result.failure.strStep);
    EXPECT_TRUE(output == kOldOutput) << run << " (" << failedCall << "): the old output changed";
    EXPECT_FALSE(result.failure.strStep.empty()) << run;
    if (!persistent)
      EXPECT_EQ(result.failure.systemError, error)
          << run << " (" << failedCall << "): " << Narrow(result.failure.strStep);
    EXPECT_TRUE(journal.HasLineWith({"source=package builder", "what=" + Narrow(result.failure.strStep),
                                     "error=" + std::to_string(result.failure.systemError) + " "}))
        << run << " (" << failedCall << "): " << journal.Added();
  }
  return outcome;
}

TEST(BuilderInjection, EveryFileSystemCallFailingInTurnEndsWithTheWholeUpdaterOrTheOldOutputAndALine) {
  ScratchFolder scratch(L"builder-inject");
  Fixture f;
  f.temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder useTemp(f.temp);
  f.data = scratch / L"Data";
  fw::test::CopyTree(fw::test::SampleDataFolder(), f.data);
  // The output's folder names a model, so the build reads and applies its icon too.
  f.outFolder = scratch.MakeSub(L"Quorvel KX-310");
  f.output = f.outFolder + L"\\Updater.exe";
  ASSERT_TRUE(Build(f.data, f.output).bOutputWritten);
  f.withIcon = ReadFileBytes(f.output);
  const std::wstring plainFolder = scratch.MakeSub(L"plain");
  ASSERT_TRUE(Build(f.data, plainFolder + L"\\Updater.exe").bOutputWritten);
  f.withoutIcon = ReadFileBytes(plainFolder + L"\\Updater.exe");
  ASSERT_NE(f.withIcon, f.withoutIcon);

  const struct {
    std::uint32_t error;
    bool persistent;
  } modes[] = {{ERROR_ACCESS_DENIED, false}, {ERROR_DISK_FULL, true}};
  for (const auto& mode : modes) {
    std::uint64_t calls = 0;
    for (std::uint64_t failAt = 1;; ++failAt) {
      const InjectionRun run = RunWithFailure(f, failAt, mode.error, mode.persistent);
      if (!run.injected) {
        calls = run.calls;
        break;
      }
      ASSERT_LT(failAt, 5000u) << "the runs do not come to an end";
    }
    EXPECT_GT(calls, 20u);
    std::printf("builder: %llu file-system calls, each failed %s\n", static_cast<unsigned long long>(calls),
                mode.persistent ? "from there on" : "once");
  }
}

}  // namespace
