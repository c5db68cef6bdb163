// The relaunch of the program copy through CreateProcessW: the command line it is handed, the
// copy's exit code when waited for, and that what starts is the file named, as a program,
// whatever its name's extension would open through an association.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "selfextract/start_program_copy.h"
#include "test_files.h"

namespace {

using fw::test::ScratchFolder;

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

TEST(StartProgramCopy, TheCommandLineIsTheQuotedPathAndTheTail) {
  struct Case {
    const wchar_t* copy;
    const wchar_t* tail;
    const wchar_t* line;
  };
  const Case cases[] = {
      {L"C:\\Users\\A B\\Temp\\ZAA_FW\\FW.exe", L"-quorvel", L"\"C:\\Users\\A B\\Temp\\ZAA_FW\\FW.exe\" -quorvel"},
      {L"C:\\T\\FW.exe", L"-quorvel -quiet", L"\"C:\\T\\FW.exe\" -quorvel -quiet"},
      {L"C:\\T\\FW.exe", L"", L"\"C:\\T\\FW.exe\""},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ProgramCopyCommandLine(c.copy, c.tail), c.line);
}

// The copy here is the system's command interpreter, copied to a folder with a space and given
// an extension that names no program: ShellExecuteW would look the extension up among the
// associations; CreateProcessW runs the file as the program it is, and the wait returns the
// exit code the copy ended with.
TEST(StartProgramCopy, StartsTheNamedFileAsAProgramAndReturnsItsExitCodeWhenWaited) {
  ScratchFolder scratch(L"start copy");
  const std::wstring copy = scratch / L"copy of FW.dat";
  ASSERT_TRUE(CopyFileW(SystemProgram(L"cmd.exe").c_str(), copy.c_str(), FALSE)) << GetLastError();
  const fw::CopyStart ended = fw::StartProgramCopy(copy, L"/c exit 7", fw::CopyWait::kUntilItEnds);
  ASSERT_TRUE(ended.Started()) << fw::test::Narrow(ended.failure.strStep) << " " << ended.failure.systemError;
  EXPECT_EQ(ended.exitCode, 7u);

  const fw::CopyStart started = fw::StartProgramCopy(copy, L"/c exit 0");
  EXPECT_TRUE(started.Started());
  EXPECT_EQ(started.exitCode, 0u);  // not waited for
}

TEST(StartProgramCopy, ACopyThatCannotStartComesBackWithTheErrorOfTheStart) {
  ScratchFolder scratch(L"start missing");
  const fw::CopyStart missing = fw::StartProgramCopy(scratch / L"missing.exe", L"-quorvel");
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.failure.systemError, DWORD(ERROR_FILE_NOT_FOUND));
  // A file that is no program is not handed to anything that would open it.
  ASSERT_TRUE(fw::test::WriteText(scratch / L"FW.exe", "no program"));
  const fw::CopyStart notAProgram = fw::StartProgramCopy(scratch / L"FW.exe", L"-quorvel");
  EXPECT_FALSE(notAProgram.Started());
  EXPECT_NE(notAProgram.failure.systemError, 0u);
}

}  // namespace
