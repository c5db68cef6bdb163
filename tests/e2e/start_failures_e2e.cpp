// FW.exe as a process where its start cannot go on: the single-instance guard cannot be made (it
// ends without a window, with exit code 1 and a line in the update journal), or the command line
// is not understood; and the usage and the version, which are no failure: on a redirected
// output, or in a message box. (The shipped updater asks no %TEMP%:
// SelfExtract.TheShippedUpdaterUnpacksItselfWaitsForItsCopyAndLeavesNothing names an unusable one.)
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "base/product_version.h"
#include "../windows/scoped_variable.h"
#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "discovery/file_version_info.h"
#include "keyboard_input.h"
#include "message_box.h"
#include "archive/zip_helper.h"
#include "process.h"
#include "product_files.h"
#include "wait.h"
#include "window_finder.h"
#include "window_text.h"

namespace {

constexpr DWORD kStartTimeoutMs = 240000;

using fw::test::ReadFileBytes;
using fw::test::WriteFileBytes;

using fw_e2e::FwExe;

// Runs the command line to its end; it must show no window. Its exit code, or nothing.
std::optional<DWORD> RunWithoutWindow(const std::wstring& commandLine) {
  auto process = fw_e2e::Process::Start(commandLine);
  if (!process) {
    ADD_FAILURE() << "cannot start FW.exe";
    return std::nullopt;
  }
  bool sawWindow = false;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!process->WaitForExit(100) && GetTickCount() < deadline)
    sawWindow = sawWindow || !fw_e2e::TopLevelWindows(process->Id()).empty();
  EXPECT_FALSE(process->IsRunning());
  EXPECT_FALSE(sawWindow);
  return process->ExitCode();
}

TEST(StartFailures, WithoutASingleInstanceGuardFwEndsAsASecondInstanceWouldAndSaysWhy) {
  const fw::test::JournalWatch journal;
  // Another kind of object holds the guard's name: no mutex can be made.
  fw::KernelHandle squatter(CreateEventW(nullptr, FALSE, FALSE, L"FW_TOOL"));
  ASSERT_TRUE(squatter);
  EXPECT_EQ(RunWithoutWindow(fw_e2e::JoinCommandLine({FwExe(), L"-run"})), std::optional<DWORD>(1));
  EXPECT_TRUE(journal.HasLineWith(
      {"\tfailure\tsource=start-up\twhat=the single-instance guard could not be created\t", "\terror=6 "}))
      << journal.Added();
}

// What a deployment script sees of a mistyped command line: no window, its own exit code through
// %ERRORLEVEL%, and a journal line naming what was not understood. "/quiet" is -quiet: on FW.exe,
// which carries no package, that is 1.
TEST(StartFailures, ACommandLineNotUnderstoodEndsWithItsCodeThroughABatchFile) {
  const fw::test::JournalWatch journal;
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\not-understood";
  CreateDirectoryW(work.c_str(), nullptr);
  const std::wstring codes = work + L"\\codes.txt";
  DeleteFileW(codes.c_str());
  const struct {
    const char* name;
    const char* arguments;
    const char* code;
  } cases[] = {
      {"slash-s", "/S", "1639"},
      {"quiet-report", "-quiet -report r.json", "1639"},
      {"quiet-extra", "-quiet extra", "1639"},
      {"report-alone", "-report", "1639"},
      {"zip-alone", "-zip", "1639"},
      {"slash-quiet", "/quiet", "1"},
  };
  std::string script = "@echo off\r\n";
  std::string expected;
  for (const auto& c : cases) {
    script += std::string("start \"\" /wait \"%~1\" ") + c.arguments + "\r\n";
    script += std::string("echo ") + c.name + " [%ERRORLEVEL%]>>\"%~2\"\r\n";
    expected += std::string(c.name) + " [" + c.code + "]\r\n";
  }
  script += "exit /b 0\r\n";
  const std::wstring batch = work + L"\\codes.cmd";
  ASSERT_TRUE(fw::test::WriteText(batch, script));
  EXPECT_EQ(RunWithoutWindow(fw_e2e::JoinCommandLine({L"cmd.exe", L"/c", batch, FwExe(), codes})),
            std::optional<DWORD>(0));
  EXPECT_EQ(fw::test::ReadText(codes), expected);
  for (const char* words : {"the switch is not known (see --help) (arguments: /S)",
                            "-quiet takes no further argument (arguments: -quiet -report r.json)",
                            "-quiet takes no further argument (arguments: -quiet extra)",
                            "-report takes one file name (arguments: -report)",
                            "-zip takes a Data folder and an output file (arguments: -zip)"})
    EXPECT_TRUE(journal.HasLineWith({std::string("\tfailure\tsource=start-up\twhat=command line not understood: ") +
                                     words + "\terror=0 no system error\r"}))
        << words << "\n"
        << journal.Added();
  EXPECT_TRUE(journal.HasLineWith({"\tsource=quiet run\t", "-quiet needs a shipped updater"})) << journal.Added();
}

// Help and version to a standard output the starter redirected (as "FW.exe /? > usage.txt" does),
// without a window, ending with 0.
TEST(StartFailures, HelpAndVersionGoToTheRedirectedOutput) {
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\help-output";
  CreateDirectoryW(work.c_str(), nullptr);
  const struct {
    const wchar_t* argument;
    const wchar_t* file;
    std::vector<std::string> parts;
  } cases[] = {
      {L"/?",
       L"usage.txt",
       {"Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT "\r\n", "FW.exe -quorvel -quiet", "-report FILE",
        "\r\n  1618  another instance is running", "\r\n  1639  the command line is not understood"}},
      {L"--version", L"version.txt", {"Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT}},
  };
  for (const auto& c : cases) {
    fw_e2e::StartOptions options;
    options.outputFile = work + L"\\" + c.file;
    auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({FwExe(), c.argument}), options);
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->WaitForExit(kStartTimeoutMs));
    EXPECT_TRUE(fw_e2e::TopLevelWindows(process->Id()).empty());
    EXPECT_EQ(process->ExitCode(), std::optional<DWORD>(0));
    const std::string text = fw::test::ReadText(options.outputFile);
    for (const std::string& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

// Started as Explorer or a shortcut starts it (no console to write to, no standard output), FW.exe
// shows the help and the version in a message box with the tool's name, and ends with 0 once its
// user closes it: the help with Enter, the version with a click on OK.
TEST(StartFailures, HelpAndVersionWithoutAConsoleShowAMessageBoxThatEndsWithZero) {
  // The box's branch comes after the starter's console: a runner with one would take the text.
  if (fw_e2e::HasConsole()) GTEST_SKIP() << "this runner has a console, which FW.exe would write to";
  fw::CFileVersionInfo version;
  ASSERT_TRUE(version.Open(FwExe()));
  const std::wstring fileVersion = version.GetValue(fw::CFileVersionInfo::kFileVersion);  // from the version resource
  ASSERT_FALSE(fileVersion.empty());
  enum class Close { kEnterKey, kClickOk };
  const struct {
    const wchar_t* argument;
    std::vector<std::wstring> parts;  // the whole text for the version
    Close close;
  } cases[] = {
      {L"/?",
       {L"Quorvel Firmware Tool " + fileVersion + L"\r\n", L"FW.exe -quorvel -quiet", L"-report FILE",
        L"\r\n  1618  another instance is running", L"\r\n  1639  the command line is not understood"},
       Close::kEnterKey},
      {L"--version", {L"Quorvel Firmware Tool " + fileVersion}, Close::kClickOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.argument, c.argument + wcslen(c.argument)));
    fw_e2e::StartOptions options;
    options.withoutConsole = true;
    auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({FwExe(), c.argument}), options);
    ASSERT_TRUE(process);
    std::optional<fw_e2e::MessageBoxInfo> box;
    fw_e2e::PollUntil(
        [&] {
          const auto boxes = fw_e2e::ListMessageBoxes({process->Id()});
          if (!boxes.empty()) box = boxes.front();
          return box.has_value() || !process->IsRunning();
        },
        kStartTimeoutMs);
    ASSERT_TRUE(box.has_value()) << "no message box; exit code " << process->ExitCode().value_or(259);
    EXPECT_EQ(box->caption, L"Quorvel Firmware Tool");
    if (c.parts.size() == 1)
      EXPECT_EQ(box->text, c.parts[0]);
    else
      for (const std::wstring& part : c.parts)
        EXPECT_NE(box->text.find(part), std::wstring::npos) << fw_e2e::ToUtf8(part) << "\n"
                                                            << fw_e2e::ToUtf8(box->text);
    EXPECT_TRUE(box->hasIcon);
    ASSERT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(box->buttons[0].id, IDOK);
    if (c.close == Close::kEnterKey) {
      // The box asks to come to the front; the key goes to whatever has the focus, as a person's would.
      ASSERT_TRUE(fw_e2e::PollUntil([&] { return GetForegroundWindow() == box->handle; }, 30000));
      ASSERT_TRUE(fw_e2e::TypeKey(VK_RETURN));
    } else {
      ASSERT_TRUE(fw_e2e::ClickButton(box->handle, IDOK));
    }
    ASSERT_TRUE(process->WaitForExit(kStartTimeoutMs));
    EXPECT_EQ(process->ExitCode(), std::optional<DWORD>(0));
  }
}

}  // namespace
