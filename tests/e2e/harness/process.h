// A child process started from a command line and owned for its whole life.
#pragma once

#include "win/handles.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fw_e2e {

struct StartOptions {
  std::wstring workingDirectory;  // empty: the caller's
  // The process and everything it starts share a job that ends with this object,
  // so a test that fails or is killed leaves nothing running.
  bool ownWholeTree = true;
  // Empty: the output goes where the caller's goes. Otherwise standard output and error
  // are written to this file, which is created anew.
  std::wstring outputFile;
  // True: started as Explorer or a shortcut starts a program (DETACHED_PROCESS): no console of its
  // own and no standard handles. AttachConsole(ATTACH_PARENT_PROCESS) still finds this process's
  // console if it has one (see HasConsole). Not together with `outputFile`.
  bool withoutConsole = false;
};

class Process {
 public:
  // Starts `commandLine` (CreateProcessW rules: the program is its first token).
  // Returns nothing on failure and stores GetLastError() in `error` if given.
  static std::optional<Process> Start(const std::wstring& commandLine, const StartOptions& options = {},
                                      DWORD* error = nullptr);

  Process(Process&&) noexcept = default;
  Process& operator=(Process&&) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Ends the process (and its tree) if it is still alive.
  ~Process();

  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.Get(); }

  // True once the process has exited; waits at most `timeoutMs` for it.
  bool WaitForExit(DWORD timeoutMs) const;
  bool IsRunning() const { return !WaitForExit(0); }
  // Exit code, or nothing while the process still runs.
  std::optional<DWORD> ExitCode() const;

  // The ids of this process and the processes it started that are still alive
  // (from the job if there is one, otherwise from the parent links of a snapshot), without
  // the system's own programs that Wine starts on a program's behalf (its desktop process).
  std::vector<DWORD> LiveTree() const;

  // Ends the process and, when it owns a job, everything in it. Waits up to
  // `waitMs` for the main process to be gone. Returns false if it is still alive.
  bool Terminate(UINT exitCode = 1, DWORD waitMs = 10000);

 private:
  Process(fw::KernelHandle process, fw::KernelHandle job, DWORD id);
  void EndIfRunning();

  fw::KernelHandle process_;
  fw::KernelHandle job_;
  DWORD id_ = 0;
};

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged.
// The file name of a running process ("FW.exe"), or empty when there is none with that id.
std::wstring ProcessExeName(DWORD id);

// True when this process has a console of its own, which a child it starts can attach to.
bool HasConsole();

std::wstring QuoteArgument(const std::wstring& argument);
// Joins quoted arguments with spaces into a command line.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

// Full path of the folder holding the running executable, without a trailing slash.
std::wstring ExecutableDirectory();

// A path passed in an environment variable, with forward slashes turned into
// backslashes; empty if the variable is not set.
std::wstring PathFromEnvironment(const wchar_t* name);

// Ends, when it goes, a process the test found but does not own (a program's relaunched copy),
// if that process still runs.
struct StrayProcessGuard {
  DWORD id = 0;
  ~StrayProcessGuard();
};

}  // namespace fw_e2e
