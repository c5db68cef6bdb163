#include "selfextract/start_program_copy.h"

#include <windows.h>

#include <vector>

#include "win/handles.h"
#include "win/last_call_failure.h"

namespace fw {

std::wstring ProgramCopyCommandLine(const std::wstring& programCopy, const std::wstring& argumentTail) {
  std::wstring line = L"\"" + programCopy + L"\"";
  if (!argumentTail.empty()) line += L" " + argumentTail;
  return line;
}

CopyStart StartProgramCopy(const std::wstring& programCopy, const std::wstring& argumentTail, CopyWait wait) {
  // CreateProcessW may write into the command line it is handed.
  const std::wstring line = ProgramCopyCommandLine(programCopy, argumentTail);
  std::vector<wchar_t> commandLine(line.begin(), line.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(programCopy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
    return {LastCallFailure(L"the program copy could not be started"), 0};
  const KernelHandle process(started.hProcess);
  const KernelHandle thread(started.hThread);
  CopyStart result;
  if (wait == CopyWait::kNoWait) return result;
  if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0) {
    result.failure = LastCallFailure(L"waiting for the program copy to end");
    return result;
  }
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(process.Get(), &exitCode)) {
    result.failure = LastCallFailure(L"reading the exit code of the program copy");
    return result;
  }
  result.exitCode = exitCode;
  return result;
}

}  // namespace fw
