#include "journal/update_journal.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <utility>

#include "journal/journal_file.h"
#include "journal/journal_line.h"
#include "text/utf_text.h"
#include "text/wide_text.h"
#include "win/clock.h"
#include "win/handles.h"
#include "win/process_elevation.h"
#include "win/system_folders.h"

namespace fw {
namespace {

std::string SystemErrorText(std::uint32_t error) {
  wchar_t* message = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  LocalMemory owner(message);
  return FormatSystemErrorField(error, length > 0 ? Utf8FromWide(TrimWide(std::wstring_view(message, length))) : "");
}

std::string LocalStamp() {
  SYSTEMTIME local{}, utc{};
  ::GetLocalTime(&local);
  ::GetSystemTime(&utc);
  FILETIME localTime{}, utcTime{};
  ::SystemTimeToFileTime(&local, &localTime);
  ::SystemTimeToFileTime(&utc, &utcTime);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // The two reads are a moment apart: round the difference to whole minutes.
  const long long offsetTicks = ticks(localTime) - ticks(utcTime);
  const int offsetMinutes =
      static_cast<int>((offsetTicks + (offsetTicks < 0 ? -300000000LL : 300000000LL)) / 600000000LL);
  return FormatJournalStamp(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                            offsetMinutes);
}

// The folder the journal's folder lies in: for an elevated run the machine's program data folder
// (win/system_folders.h: HKLM's setting and the Windows folder, never %ProgramData% or a
// %SystemDrive% the user set), else the user's local application data, as the user's shell
// folders say (that run has the user's rights only). Empty, with the failure, when none is named.
std::wstring JournalRoot(bool elevated, StepFailure& failure) {
  failure = {};
  std::wstring root;
  if (elevated) {
    failure = ProgramDataFolder(root);
    return failure.Failed() ? L"" : root;
  }
  wchar_t folder[MAX_PATH] = {};
  const HRESULT result = ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  if (FAILED(result)) {
    failure = StepFailure(L"find the user's local application data folder", static_cast<std::uint32_t>(result));
    return L"";
  }
  root = folder;
  const bool full = StartsWithDriveRoot(root) || root.compare(0, 2, L"\\\\") == 0;
  if (!full) {
    failure = StepFailure(L"the user's local application data folder is no full path", ERROR_BAD_PATHNAME);
    return L"";
  }
  return root.back() == L'\\' ? root.substr(0, root.size() - 1) : root;
}

bool AppendLine(std::string_view kind, const JournalFields& fields) {
  const bool elevated = RunsElevated();
  StepFailure rootFailure;
  const std::wstring root = JournalRoot(elevated, rootFailure);
  // The step and its error come back from the call that failed: the line's own formatting, and
  // the handles closed on the way out, have run since.
  const StepFailure failure =
      root.empty() ? rootFailure : AppendJournalLineIn(root, elevated, FormatJournalLine(LocalStamp(), kind, fields));
  if (failure.Failed())
    ::OutputDebugStringW(
        (L"update journal not written: " + failure.strStep + L", error " + std::to_wstring(failure.systemError))
            .c_str());
  return !failure.Failed();
}

}  // namespace

std::wstring UpdateJournalPath(bool elevated) {
  StepFailure failure;
  const std::wstring root = JournalRoot(elevated, failure);
  return root.empty() ? L"" : root + L"\\" + kJournalFolderName + L"\\" + kJournalFileName;
}

std::wstring UpdateJournalPath() { return UpdateJournalPath(RunsElevated()); }

bool JournalUpdateAttempt(const UpdateJournalEntry& entry) {
  JournalFields fields = {
      {"mode", Utf8FromWide(entry.strMode)},
      {"path", Utf8FromWide(entry.strPath)},
      {"model", Utf8FromWide(entry.strModel)},
      {"drive", Utf8FromWide(entry.strDrive)},
      {"installed", Utf8FromWide(entry.strInstalledVersion)},
      {"package", Utf8FromWide(entry.strPackageVersion)},
      {"result", std::to_string(entry.resultCode) + " " + entry.strResultName},
  };
  if (!entry.bSucceeded) {
    fields.emplace_back("step", Utf8FromWide(entry.failure.strStep));
    fields.emplace_back("error", SystemErrorText(entry.failure.systemError));
  }
  return AppendLine("update", fields);
}

bool JournalFailure(std::wstring_view source, std::wstring_view what, std::uint32_t systemError) {
  return AppendLine(
      "failure",
      {{"source", Utf8FromWide(source)}, {"what", Utf8FromWide(what)}, {"error", SystemErrorText(systemError)}});
}

bool JournalNote(std::wstring_view source, std::wstring_view what) {
  return AppendLine("note", {{"source", Utf8FromWide(source)}, {"what", Utf8FromWide(what)}});
}

bool JournalFailure(std::wstring_view source, const StepFailure& failure) {
  return JournalFailure(source, failure.strStep, failure.systemError);
}

}  // namespace fw
