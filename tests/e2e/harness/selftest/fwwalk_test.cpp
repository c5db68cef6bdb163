// fwwalk.exe run against sample_dialog_app.exe, as the demo runs it against FW.exe.
#include "png_decoder.h"
#include "process.h"
#include "sample_dialog_app.h"
#include "test_support.h"
#include "wait.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <vector>

using namespace fw_e2e;
using fw_e2e_test::kWaitMs;

namespace {

// An empty exitCode means fwwalk did not start or did not end in time; output then holds whatever
// was written by then.
struct WalkRun {
  std::optional<DWORD> exitCode;
  std::string output;
};

// Runs fwwalk to its end and collects what it printed. Its own options come before "--"; the
// program to walk and that program's arguments come after.
WalkRun RunWalk(const std::wstring& folder, std::vector<std::wstring> options,
                std::vector<std::wstring> sampleArguments) {
  std::vector<std::wstring> line = {fw_e2e_test::SiblingProgram(L"fwwalk.exe"), L"--out-dir", folder + L"\\shots"};
  line.insert(line.end(), options.begin(), options.end());
  line.push_back(L"--");
  line.push_back(fw_e2e_test::SiblingProgram(L"sample_dialog_app.exe"));
  line.insert(line.end(), sampleArguments.begin(), sampleArguments.end());
  StartOptions start;
  start.outputFile = folder + L"\\output.txt";
  WalkRun run;
  auto walk = Process::Start(JoinCommandLine(line), start);
  if (!walk) return run;
  // After a timeout the exit code stays empty and the output is still read, so the failure message
  // can show it. The Process destructor then ends what is left.
  if (walk->WaitForExit(4 * kWaitMs)) run.exitCode = walk->ExitCode();
  // Standard output may be in text mode; compare lines without carriage returns.
  for (char c : fw_e2e_test::ReadTextFile(start.outputFile))
    if (c != '\r') run.output += c;
  return run;
}

// Counts processes by file name, ignoring case, over the whole system, so a copy started by
// something else counts too. Returns -1 without a snapshot, which a check for 0 does not mistake
// for "none left".
int CountProcesses(const wchar_t* exeName) {
  fw::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return -1;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
    if (lstrcmpiW(entry.szExeFile, exeName) == 0) ++count;
  return count;
}

// ASSERT_TRUE leaves only this helper, so the calling test goes on to its next check.
void ExpectPicture(const std::wstring& path) {
  auto image = fw_e2e_test::DecodePng(fw_e2e_test::ReadWholeFile(path));
  ASSERT_TRUE(image) << "no readable PNG";
  EXPECT_GT(image->width, 100);
  EXPECT_GT(image->height, 50);
}

}  // namespace

TEST(FwWalk, ShootsAndAnswersEachWindowAndPassesOnTheExitCode) {
  const std::wstring folder = fw_e2e_test::ArtifactFolder(L"fwwalk");
  // The script for the dialog ticks check box 1002, selects index 1 ("Beta") and presses OK. The
  // message box has no script.
  const WalkRun run = RunWalk(folder, {L"--timeout", L"200", L"--action", L"Sample Dialog 1=check:1002+select:1+ok"},
                              {L"--message", L"Walk me"});
  ASSERT_TRUE(run.exitCode) << "fwwalk did not end\n" << run.output;
  // 1 for OK, 8 for the check mark and (1 + 1) << 4 = 32 for the selection make 41, the number
  // expected in the output below.
  EXPECT_EQ(*run.exitCode, static_cast<DWORD>(sample_app::PackOutcome(sample_app::kEndedOk, true, 1))) << run.output;
  // The message box got the default answer, the dialog its scripted one.
  for (const char* expected :
       {"01 \"Harness Sample App\" [#32770] texts:", "\"Walk me\"", "-> 01-Harness_Sample_App.png", "01 action: ok\n",
        "02 \"Sample Dialog 1\" [#32770] texts: \"Keep settings\", \"OK\", \"Cancel\", "
        "\"Pick an item, then press OK.\" list: \"Alpha\", \"Beta\", \"Gamma\" -> "
        "02-Sample_Dialog_1.png\n",
        "02 action: check:1002+select:1+ok\n", "exit code 41\n"})
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
  ExpectPicture(folder + L"\\shots\\01-Harness_Sample_App.png");
  ExpectPicture(folder + L"\\shots\\02-Sample_Dialog_1.png");
}

// The dialog is left open, so fwwalk must give up, end the program and say so.
TEST(FwWalk, EndsTheProgramOnTimeout) {
  const std::wstring folder = fw_e2e_test::ArtifactFolder(L"fwwalk-timeout");
  // The action "none" leaves the dialog alone, so only the 5 second limit can end the run.
  const WalkRun run = RunWalk(folder, {L"--timeout", L"5", L"--action", L"Sample Dialog 1=none"}, {});
  ASSERT_TRUE(run.exitCode) << "fwwalk did not end\n" << run.output;
  EXPECT_EQ(*run.exitCode, 3u) << run.output;
  EXPECT_NE(run.output.find("fwwalk: timed out after 5 s"), std::string::npos) << run.output;
  // Polled, since the ended program may take a moment to leave the process list.
  EXPECT_TRUE(PollUntil([] { return CountProcesses(L"sample_dialog_app.exe") == 0; }, kWaitMs))
      << "the sample program outlived fwwalk";
}

// A shipped updater's copy runs from the system's temporary folder below the Windows folder
// (<windows>\Temp\ZAA_FW_...): only the system's own programs, in the Windows folder itself and
// its system folders, are left out of the walk. Leaving out everything below the Windows folder
// made the demo's updater walk see no window and time out.
TEST(FwWalk, AProgramBelowTheWindowsFolderIsWalkedAsAnyOther) {
  wchar_t windows[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring below =
      std::wstring(windows, length) + L"\\Temp\\fwwalk-" + std::to_wstring(GetCurrentProcessId());
  const WalkRun run =
      RunWalk(fw_e2e_test::ArtifactFolder(L"fwwalk-below-windows"),
              {L"--timeout", L"30", L"--action", L"Sample Dialog 1=select:2+ok"}, {L"--run-copy", below});
  ASSERT_TRUE(run.exitCode) << "fwwalk did not end\n" << run.output;
  EXPECT_EQ(*run.exitCode, static_cast<DWORD>(sample_app::PackOutcome(sample_app::kEndedOk, false, 2))) << run.output;
  EXPECT_NE(run.output.find("01 \"Sample Dialog 1\" [#32770]"), std::string::npos) << run.output;
}
