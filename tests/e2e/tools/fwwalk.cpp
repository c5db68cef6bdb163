// fwwalk: starts a program and walks through its windows, saving a screenshot of each.
//
//   fwwalk.exe --out-dir DIR [--timeout SECONDS] [--settle MS]
//              [--action "CAPTION=STEPS"]... -- PROGRAM [ARGUMENTS...]
//
// For every new visible top-level window of the program (and of the processes it starts)
// it waits until the window has painted, saves DIR\NN-<caption>.png, prints one line with
// the caption and texts, then carries out the scripted steps (see walk_script.h; default
// "ok"). Steps for a window that a modal window has disabled wait until it is enabled.
// It ends when the program and everything it started have exited.
// Exit codes: the program's own; 3 on timeout (default 120 s; the program is ended);
// 2 for bad arguments or a program that cannot be started.
#include "console_output.h"
#include "png_writer.h"
#include "process.h"
#include "screenshot.h"
#include "step_runner.h"
#include "walk_script.h"
#include "window_finder.h"
#include "window_info.h"
#include "window_report.h"
#include "wait.h"
#include "window_settle.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kExitBadUse = 2;
constexpr int kExitTimeout = 3;
constexpr DWORD kPaintTimeoutMs = 10000;

struct Options {
  std::wstring outDir;
  DWORD timeoutMs = 120000;
  DWORD settleMs = 500;
  fw_walk::WalkScript script;
  std::vector<std::wstring> command;
};

struct SeenWindow {
  HWND handle = nullptr;
  int number = 0;
  std::wstring caption;
  bool reported = false;
  bool acted = false;
  std::vector<fw_walk::Step> steps;
};

int Usage() {
  fw_walk::PrintError(
      L"usage: fwwalk --out-dir DIR [--timeout SECONDS] [--settle MS]"
      L" [--action \"CAPTION=STEPS\"]... -- PROGRAM [ARGUMENTS...]");
  return kExitBadUse;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--") break;
    if (i + 1 >= argc) return false;
    const std::wstring value = argv[++i];
    if (arg == L"--out-dir") {
      options.outDir = value;
    } else if (arg == L"--timeout" || arg == L"--settle") {
      auto number = fw_walk::ParseCount(value);
      if (!number) return false;
      if (arg == L"--timeout")
        options.timeoutMs = static_cast<DWORD>(*number) * 1000;
      else
        options.settleMs = static_cast<DWORD>(*number);
    } else if (arg == L"--action") {
      if (!options.script.Add(value)) {
        fw_walk::PrintError(L"fwwalk: bad action " + fw_walk::Quoted(value));
        return false;
      }
    } else {
      return false;
    }
  }
  for (++i; i < argc; ++i) options.command.push_back(argv[i]);
  return !options.outDir.empty() && !options.command.empty();
}

// "1234 program.exe" for each process still in the walk when it gives up.
void ReportLiveProcesses(const std::vector<DWORD>& processIds, DWORD programId) {
  for (DWORD id : processIds) {
    const std::wstring name = fw_e2e::ProcessExeName(id);
    fw_walk::PrintError(L"fwwalk: still running: " + std::to_wstring(id) + L" " + (name.empty() ? L"?" : name) +
                        (id == programId ? L" (the program)" : L""));
  }
}

std::wstring Prefix(int number) {
  wchar_t text[16];
  swprintf(text, 16, L"%02d", number);
  return text;
}

class Walker {
 public:
  explicit Walker(Options& options) : options_(options) {}

  // Notices new windows, reports the ones that have painted, acts on enabled ones.
  void Step(const std::vector<DWORD>& processIds) {
    seen_.erase(std::remove_if(seen_.begin(), seen_.end(), [](const SeenWindow& w) { return !IsWindow(w.handle); }),
                seen_.end());
    if (!processIds.empty()) {
      fw_e2e::WindowQuery query;
      query.processIds = processIds;
      auto windows = fw_e2e::FindWindows(query);
      // Topmost first: the bottom one is the older, so number from the bottom up.
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) Notice(*it);
    }
    for (SeenWindow& window : seen_) {
      if (!window.reported) Report(window);
      if (window.reported && !window.acted && IsWindowEnabled(window.handle)) Act(window);
    }
  }

  // What was still open when the walk gave up: each window, and whether its program answered,
  // so a lost step is told apart from a program that hangs.
  void ReportOpenWindows() const {
    for (const SeenWindow& window : seen_) {
      if (!IsWindow(window.handle)) continue;
      DWORD_PTR ignored = 0;
      const bool answers = SendMessageTimeoutW(window.handle, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
      fw_walk::PrintError(L"fwwalk: still open: " + Prefix(window.number) + L" " + fw_walk::Quoted(window.caption) +
                          (IsWindowVisible(window.handle) ? L"" : L", hidden") +
                          (IsWindowEnabled(window.handle) ? L"" : L", disabled") +
                          (window.acted ? L", steps done" : L", steps not done") +
                          (answers ? L", its program answers" : L", its program does not answer"));
    }
  }

 private:
  void Notice(HWND handle) {
    for (const SeenWindow& window : seen_)
      if (window.handle == handle) return;
    SeenWindow window;
    window.handle = handle;
    window.number = ++count_;
    seen_.push_back(window);
  }

  void Report(SeenWindow& window) {
    window.reported = true;
    fw_e2e::WaitUntilPainted(window.handle, options_.settleMs, kPaintTimeoutMs);
    auto info = fw_e2e::DescribeWindow(window.handle);
    if (!info) {
      fw_walk::PrintLine(Prefix(window.number) + L" (closed before it could be read)");
      window.acted = true;
      return;
    }
    window.caption = info->caption;
    const std::wstring file = Prefix(window.number) + L"-" + fw_walk::SanitiseForFileName(info->caption) + L".png";
    fw_walk::PrintLine(Prefix(window.number) + L" " + fw_walk::DescribeForReport(*info) +
                       SaveScreenshot(window.handle, file));
    window.steps = options_.script.NextFor(window.caption);
  }

  // " -> FILE", or why there is no picture.
  std::wstring SaveScreenshot(HWND handle, const std::wstring& file) const {
    const auto image = fw_e2e::CaptureWindow(handle);
    if (!image) return L" (no screenshot: the window could not be copied from the screen)";
    if (!fw_e2e::WritePngFile(*image, options_.outDir + L"\\" + file))
      return L" (no screenshot: " + file + L" could not be written, error " + std::to_wstring(GetLastError()) + L")";
    return L" -> " + file;
  }

  void Act(SeenWindow& window) {
    window.acted = true;
    std::wstring problem;
    const bool done = fw_walk::RunSteps(window.handle, window.steps, &problem);
    fw_walk::PrintLine(Prefix(window.number) + L" action: " + fw_walk::DescribeSteps(window.steps) +
                       (done ? L"" : L" (" + problem + L")"));
  }

  Options& options_;
  std::vector<SeenWindow> seen_;
  int count_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  CreateDirectoryW(options.outDir.c_str(), nullptr);

  DWORD error = 0;
  auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(options.command), {}, &error);
  if (!process) {
    fw_walk::PrintError(L"fwwalk: cannot start " + fw_walk::Quoted(options.command[0]) + L" (error " +
                        std::to_wstring(error) + L")");
    return kExitBadUse;
  }

  Walker walker(options);
  const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
  for (;;) {
    const std::vector<DWORD> tree = process->LiveTree();
    walker.Step(tree);
    if (tree.empty() && !process->IsRunning()) break;
    if (GetTickCount64() >= deadline) {
      walker.ReportOpenWindows();
      ReportLiveProcesses(tree, process->Id());
      process->Terminate();
      fw_walk::PrintError(L"fwwalk: timed out after " + std::to_wstring(options.timeoutMs / 1000) + L" s");
      return kExitTimeout;
    }
    Sleep(fw_e2e::kPollIntervalMs);
  }
  const DWORD code = process->ExitCode().value_or(0);
  fw_walk::PrintLine(L"exit code " + std::to_wstring(code));
  return static_cast<int>(code);
}
