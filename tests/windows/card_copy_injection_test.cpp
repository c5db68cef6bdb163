// The driver update's card copy (the wait for a writable card, its probe, then the copy) with
// each call of the file-system layer failing in turn: from the first call on, until a run reaches
// its end without reaching the failing call. Each run must end either done with every file whole
// on the card, or as a failure that names its step with the error it got; never with a card file
// that is neither the old one nor the whole new one, and never with the package changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "../sim/storage_card.h"
#include "../sim/virtual_clock.h"
#include "model_folder.h"
#include "test_files.h"
#include "update/card_files.h"
#include "update/update_through_driver.h"

namespace {

using fw::test::Narrow;
using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;
using Bytes = std::vector<std::uint8_t>;

const wchar_t kModel[] = L"Card Injection Model";

// The package's files and what the card held before the update.
struct CardCase {
  std::map<std::wstring, Bytes> newFiles{{L"fw.bin", PatternBytes(70000)},
                                         {L"exe.ico", PatternBytes(300, 3)},
                                         {L"cd.dat", PatternBytes(2000, 11)}};  // read-only in the package
  std::map<std::wstring, Bytes> oldCard{{L"fw.bin", PatternBytes(90000, 9)}, {L"notes.txt", PatternBytes(40, 1)}};
};

std::map<std::wstring, Bytes> ReadFolder(const std::wstring& folder) {
  std::map<std::wstring, Bytes> files;
  for (const auto& [path, bytes] : fw::test::ListTree(folder)) files[path] = Bytes(bytes.begin(), bytes.end());
  return files;
}

struct InjectionRun {
  bool injected = false;
  std::uint64_t calls = 0;
};

InjectionRun RunWithFailure(const CardCase& c, std::uint64_t failAt, std::uint32_t error, bool persistent) {
  const std::string run = "call " + std::to_string(failAt) + (persistent ? " on" : "");
  ModelFolder model(kModel);
  model.Add(L"ver.txt", {'2'});
  for (const auto& [name, bytes] : c.newFiles) model.Add(name, bytes);
  ::SetFileAttributesW((model.Folder() + L"cd.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  const auto packageBefore = ReadFolder(model.Folder());
  fw_sim::StorageCard card;
  for (const auto& [name, bytes] : c.oldCard) fw::update_test::WriteBytes(card.Folder() + name, bytes);

  fw_sim::VirtualClock clock;
  fw::StepFailure failure;
  fw::UpdateResult result = fw::kUpdateNotRun;
  InjectionRun outcome;
  std::vector<fw_sim::RecordedFileCall> recorded;
  {
    fw_sim::ScopedFileFailure inject(failAt, error, persistent);
    result = fw::WaitForCardAndCopy(kModel, card.Drive(), clock, &failure);
    outcome.injected = inject.Injected();
    outcome.calls = inject.Calls();
    recorded = inject.Recorded();
  }
  const fw_sim::RecordedFileCall* failed = failAt <= recorded.size() ? &recorded[failAt - 1] : nullptr;
  const std::string failedCall =
      failed ? Narrow(fw_sim::FileCallName(failed->call)) + " " + Narrow(failed->strPath) : "none";

  EXPECT_EQ(ReadFolder(model.Folder()), packageBefore) << run << " (" << failedCall << "): the package changed";
  ::SetFileAttributesW((model.Folder() + L"cd.dat").c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go

  // Every card file is its old self or the whole new one; other names are the tool's own
  // leftovers, and only where a failing call could not take them away again.
  for (const std::wstring& name : card.RootFiles()) {
    const Bytes bytes = card.ReadRootFile(name);
    const auto fresh = c.newFiles.find(name);
    const auto old = c.oldCard.find(name);
    if (fresh != c.newFiles.end() || old != c.oldCard.end()) {
      const bool isNew = fresh != c.newFiles.end() && bytes == fresh->second;
      const bool isOld = old != c.oldCard.end() && bytes == old->second;
      EXPECT_TRUE(isNew || isOld) << run << " (" << failedCall << "): " << Narrow(name) << " is neither old nor new";
      if (result == fw::kUpdateDone && fresh != c.newFiles.end())
        EXPECT_TRUE(isNew) << run << ": done, but " << Narrow(name) << " is the old one";
      EXPECT_EQ(::GetFileAttributesW((card.Folder() + name).c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
          << run << ": " << Narrow(name) << " could not be replaced by the next update";
      continue;
    }
    const bool ownName =
        name == L"~touch" || (name.size() > 4 && name.substr(name.size() - 4) == fw::kCardPartialSuffix);
    EXPECT_TRUE(ownName) << run << ": " << Narrow(name) << " appeared on the card";
    const bool removalFailed =
        failed && failed->call == fw::FileSystemCall::kRemoveFile && failed->strPath == card.Folder() + name;
    EXPECT_TRUE(persistent || removalFailed) << run << " (" << failedCall << "): " << Narrow(name) << " left behind";
  }

  for (const std::wstring& name : card.RootFiles())  // so the card can take them away
    ::SetFileAttributesW((card.Folder() + name).c_str(), FILE_ATTRIBUTE_NORMAL);

  if (result == fw::kUpdateDone) {
    for (const auto& [name, bytes] : c.newFiles)
      EXPECT_EQ(card.ReadRootFile(name), bytes) << run << ": done without the whole " << Narrow(name);
    EXPECT_TRUE(failure.strStep.empty()) << run;
  } else {
    EXPECT_TRUE(outcome.injected) << run << ": failed without an injected failure: " << Narrow(failure.strStep);
    if (result == fw::kUpdateCardNotReady) {
      // The probe never got its file onto the card: the wait gave up (the caller names that step).
      EXPECT_TRUE(persistent) << run << " (" << failedCall << "): one failed probe ended the wait";
      EXPECT_TRUE(failed && failed->call == fw::FileSystemCall::kOpenFile &&
                  failed->strPath == card.Drive() + L"\\~touch")
          << run << " (" << failedCall << ")";
    } else {
      EXPECT_TRUE(result == fw::kUpdateCardCopyFailed || result == fw::kUpdateModelFolderMissing)
          << run << ": result " << result;
      EXPECT_FALSE(failure.strStep.empty()) << run << ": the failure names no step";
      // A failure from one failed call carries that call's error.
      if (!persistent)
        EXPECT_EQ(failure.systemError, error) << run << " (" << failedCall << "): " << Narrow(failure.strStep);
    }
  }
  return outcome;
}

// Every call from the first to the last, each failing once and each failing from there on.
TEST(CardCopyInjection, EveryFileSystemCallFailingInTurnEndsDoneWithWholeFilesOrAReportedFailure) {
  const CardCase c;
  const struct {
    std::uint32_t error;
    bool persistent;
  } modes[] = {{ERROR_ACCESS_DENIED, false}, {ERROR_DISK_FULL, true}};
  for (const auto& mode : modes) {
    std::uint64_t failAt = 1;
    std::uint64_t calls = 0;
    for (;; ++failAt) {
      const InjectionRun run = RunWithFailure(c, failAt, mode.error, mode.persistent);
      if (!run.injected) {
        calls = run.calls;
        break;
      }
      ASSERT_LT(failAt, 2000u) << "the runs do not come to an end";
    }
    // Probe (open, close, remove), listing, and for each of the three files copy, attributes,
    // open, flush, close, move: more than twenty calls.
    EXPECT_GT(calls, 20u);
    std::printf("card copy: %llu file-system calls, each failed %s\n", static_cast<unsigned long long>(calls),
                mode.persistent ? "from there on" : "once");
  }
}

// An update cut short after copying a read-only package file leaves its partial copy read-only:
// the next update copies over it all the same, and leaves no partial copy.
TEST(CardCopyInjection, ReadOnlyPartialCopyLeftByAnEarlierUpdateDoesNotBlockTheNext) {
  ModelFolder model(L"Card Leftover Model");
  model.Add(L"fw.bin", PatternBytes(5000));
  fw_sim::StorageCard card;
  const std::wstring partial = card.Folder() + L"fw.bin" + fw::kCardPartialSuffix;
  fw::update_test::WriteBytes(partial, PatternBytes(100, 4));
  ASSERT_TRUE(::SetFileAttributesW(partial.c_str(), FILE_ATTRIBUTE_READONLY));

  fw::StepFailure failure;
  EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateDone) << Narrow(failure.strStep);
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(5000));
  ::SetFileAttributesW(partial.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(card.RootFiles(), std::vector<std::wstring>{L"fw.bin"});
}

}  // namespace
