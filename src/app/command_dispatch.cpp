#include "app/command_dispatch.h"

#include <windows.h>
#include <shellapi.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/fw_app.h"
#include "app/guided_update.h"
#include "app/inventory_report_file.h"
#include "app/quiet_exit_code.h"
#include "app/quiet_update.h"
#include "app/run_mode.h"
#include "app/start_text_output.h"
#include "app/usage_text.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/app_folder.h"
#include "archive/entry_time.h"
#include "selfextract/own_program_file.h"
#include "selfextract/self_extracting_start.h"
#include "builder/package_builder.h"
#include "archive/pack_threads.h"
#include "pe/appended_package.h"
#include "selfextract/self_extract.h"
#include "selfextract/start_program_copy.h"
#include "text/command_line_text.h"
#include "ui/simple_dlg.h"
#include "win/handles.h"

namespace fw {
namespace {

// Every entry gets the moment SOURCE_DATE_EPOCH names, for a reproducible build. A value that
// names none is journaled and the files' own times kept: the build itself goes on.
void ReadSourceDateEpoch(PackOptions& options) {
  wchar_t value[32] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"SOURCE_DATE_EPOCH", value, DWORD(std::size(value)));
  if (length == 0) return;  // not set, or set empty: as FW_PACK_THREADS
  std::string digits;
  for (DWORD i = 0; i < length && i < std::size(value); ++i) digits.push_back(value[i] < 0x80 ? char(value[i]) : '?');
  const std::optional<std::int64_t> seconds =
      length < std::size(value) ? ParseSourceDateEpoch(digits) : std::optional<std::int64_t>();
  if (seconds)
    options.fixedClock = ClockFromEpoch(*seconds);
  else
    JournalFailure(kJournalSourcePackageBuilder,
                   L"SOURCE_DATE_EPOCH names no whole number of seconds; the files' own times are used",
                   ERROR_INVALID_DATA);
}

// The builder packs on every core unless FW_PACK_THREADS names fewer (or more) threads. A value
// that names no count is journaled and the default kept: the build itself goes on.
void ReadPackThreads(PackOptions& options) {
  wchar_t value[32] = {};
  const DWORD length = ::GetEnvironmentVariableW(kPackThreadsVariable, value, DWORD(std::size(value)));
  if (length == 0) return;  // not set
  const std::optional<unsigned> threads =
      length < std::size(value) ? ParsePackThreads(value) : std::optional<unsigned>();
  if (threads) {
    options.threads = *threads;
  } else {
    JournalFailure(kJournalSourcePackageBuilder,
                   std::wstring(kPackThreadsVariable) + L" names no thread count from 1 to " +
                       std::to_wstring(kMostPackThreads) + L"; packing on every core",
                   ERROR_INVALID_DATA);
  }
}

PackOptions PackOptionsFromEnvironment() {
  PackOptions options;
  ReadPackThreads(options);
  ReadSourceDateEpoch(options);
  return options;
}

// The report path the copy gets: the updater's own reading of FILE, against its current folder,
// as the copy may run elsewhere. Empty, with a journal line, when it does not resolve.
std::wstring ResolveReportPath(const std::wstring& path) {
  const auto unresolved = [&path](std::uint32_t error) {
    JournalFailure(kJournalSourceInventoryReport, L"the report path \"" + path + L"\" does not resolve to a full path",
                   error);
    return std::wstring();
  };
  if (path.empty()) return unresolved(ERROR_INVALID_NAME);
  // Each call's error is taken as it fails, before the buffer is made or the line put together.
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return unresolved(::GetLastError());
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0) return unresolved(::GetLastError());
  // Longer now than a moment ago: the current folder changed between the calls.
  if (length >= needed) return unresolved(ERROR_INSUFFICIENT_BUFFER);
  full.resize(length);
  return full;
}

}  // namespace

ModeEntries ProductModeEntries(CKX_FWApp& app) {
  ModeEntries entries;
  entries.ownProgramPath = [] {
    OwnProgramPath own = GetOwnProgramPath();
    // Without it no package is found and the builder reads nothing: say why in the journal.
    if (own.failure.Failed()) JournalFailure(kJournalSourceStartUp, own.failure);
    return own.strPath;
  };
  entries.runGuidedUpdate = [](CKX_FWApp& app) { RunGuidedUpdate(app); };
  entries.runDeviceList = [&app] {
    CSimpleDlg deviceList;
    if (deviceList.DoModal() == -1) app.SetExitCode(1);  // never came up, or failed: reported
  };
  // The updater's own file is opened once, by the package test, and every later read of the
  // package goes through that handle.
  const auto start = std::make_shared<SelfExtractingStart>();
  entries.hasAppendedPackage = [start](const std::wstring& exe) {
    return OpenSelfExtractingStart(exe, RunningImage(), *start);
  };
  entries.extractAndRelaunch = [&app, start](const std::wstring&) {
    const auto relaunch = [&app](const std::wstring& programCopy) {
      // This instance waits for the copy, holding its folder: the copy must not find our guard.
      app.ReleaseInstanceGuard();
      return RelaunchForGuidedUpdate(programCopy);
    };
    return ExtractStartedUpdater(*start, relaunch);
  };
  entries.buildPackageExecutable = [](const std::wstring& exe, const std::wstring& data, const std::wstring& output) {
    const PackageBuildResult built = BuildPackageExecutable(exe, data, output, PackOptionsFromEnvironment());
    // The builder has journaled why; the one failure the user is shown is the packing's.
    if (built.bPackingFailed) AfxMessageBox(L"Zip File Failed!");
    return built.bOutputWritten;
  };
  entries.runQuietUpdate = RunQuietUpdate;
  entries.writeInventoryReport = RunInventoryReport;
  entries.extractAndRunCopy = [&app, start](const std::wstring&, const std::vector<std::wstring>& arguments) {
    CopyStart copy;
    const auto relaunch = [&app, &arguments, &copy](const std::wstring& programCopy) {
      app.ReleaseInstanceGuard();  // the copy takes it over
      copy = StartProgramCopy(programCopy, JoinCommandArguments(arguments), CopyWait::kUntilItEnds);
      return copy.failure;
    };
    // A refusal, or a copy that did not start or could not be waited for, is journaled there.
    if (!ExtractStartedUpdater(*start, relaunch)) return int(kQuietFailed);
    return static_cast<int>(copy.exitCode);
  };
  entries.showStartText = [](const std::wstring& text) {
    // No output, no console and no box (a session without a desktop): the text went nowhere.
    if (const StartTextShown shown = ShowStartText(text); shown.place == StartTextPlace::kNowhere)
      JournalFailure(kJournalSourceStartUp, L"the help or version text could not be shown", shown.failure.systemError);
  };
  return entries;
}

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** raw = ::CommandLineToArgvW(commandLine, &count);
  LocalMemory owner(raw);
  std::vector<std::wstring> argv;
  for (int i = 0; raw && i < count; ++i) argv.emplace_back(raw[i]);
  return argv;
}

bool DispatchCommandLine(CKX_FWApp& app, const wchar_t* commandLine, const ModeEntries& entries) {
  const std::vector<std::wstring> argv = SplitCommandLine(commandLine);
  switch (ChooseRunMode(argv)) {
    case RunMode::kNoArguments: {
      // The command line's first word names what the starter typed (a bare name, a relative
      // path, another file altogether); the package is in the file that runs.
      const std::wstring self = entries.ownProgramPath();
      if (!entries.hasAppendedPackage(self)) return false;
      // Nothing is shown either way; a caller learns from the exit code that no copy started.
      if (!entries.extractAndRelaunch(self)) app.SetExitCode(1);
      return true;
    }
    case RunMode::kDeviceList:
      entries.runDeviceList();
      return true;
    case RunMode::kGuidedUpdate:
      entries.runGuidedUpdate(app);
      return true;
    case RunMode::kBuildPackage:
      // A packaging script learns from the exit code whether the updater was written.
      if (!entries.buildPackageExecutable(entries.ownProgramPath(), argv[2], argv[3])) app.SetExitCode(1);
      return true;
    case RunMode::kQuietUpdate: {
      // A shipped updater runs its unpacked copy quietly, as for -quiet; FW.exe itself (and that
      // copy) runs the update.
      const std::wstring self = entries.ownProgramPath();
      app.SetExitCode(entries.hasAppendedPackage(self) ? entries.extractAndRunCopy(self, {L"-quorvel", L"-quiet"})
                                                       : entries.runQuietUpdate());
      return true;
    }
    case RunMode::kQuietExtraction: {
      const std::wstring self = entries.ownProgramPath();
      if (!entries.hasAppendedPackage(self)) {
        // Nothing to update with: a deployment tool must not read this as done.
        JournalFailure(kJournalSourceQuietRun, L"-quiet needs a shipped updater, a program with its package", 0);
        app.SetExitCode(kQuietFailed);
        return true;
      }
      app.SetExitCode(entries.extractAndRunCopy(self, {L"-quorvel", L"-quiet"}));
      return true;
    }
    case RunMode::kInventoryReport: {
      // A shipped updater reports on its own package: its copy, unpacked, writes the report.
      const std::wstring self = entries.ownProgramPath();
      if (!entries.hasAppendedPackage(self)) {
        app.SetExitCode(entries.writeInventoryReport(argv[2]));
        return true;
      }
      const std::wstring report = ResolveReportPath(argv[2]);
      app.SetExitCode(report.empty() ? int(kQuietFailed) : entries.extractAndRunCopy(self, {L"-report", report}));
      return true;
    }
    case RunMode::kUsage:
      entries.showStartText(UsageText());
      return true;
    case RunMode::kVersion:
      entries.showStartText(VersionText());
      return true;
    case RunMode::kNotUnderstood:
      // Still no window, but a deployment tool must not read a mistyped switch as done.
      JournalFailure(kJournalSourceStartUp, L"command line not understood: " + DescribeNotUnderstood(argv), 0);
      app.SetExitCode(kNotUnderstoodExitCode);
      return true;
  }
  return true;
}

bool RunCommandLineMode(CKX_FWApp& app) {
  return DispatchCommandLine(app, ::GetCommandLineW(), ProductModeEntries(app));
}

}  // namespace fw
