#include "journal/update_journal.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <utility>

#include "journal/journal_line.h"
#include "text/wide_text.h"
#include "win/clock.h"
#include "win/handles.h"
#include "win/text_conversion.h"

namespace fw {
namespace {

constexpr int kOpenAttempts = 20;  // another instance may be writing its line right now
constexpr std::uint32_t kOpenRetryMs = 10;

std::string SystemErrorText(std::uint32_t error) {
  wchar_t* message = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  LocalMemory owner(message);
  return FormatSystemErrorField(error, length > 0 ? WideToUtf8(TrimWide(std::wstring_view(message, length))) : "");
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

// True for a plain folder (`kind` FILE_ATTRIBUTE_DIRECTORY) or a plain file (`kind` 0): no
// junction, no symbolic link.
bool IsPlain(DWORD attributes, DWORD kind) {
  return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == kind;
}

bool IsPlain(const FileHandle& handle, DWORD kind) {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(handle.Get(), &information) && IsPlain(information.dwFileAttributes, kind);
}

// A plain file with no other name: a hard link made by the user to a file elsewhere (one the
// user may not change) would let an elevated run append to or cut that file.
bool IsPlainSingleFile(const FileHandle& handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(handle.Get(), &information) && IsPlain(information.dwFileAttributes, 0) &&
         information.nNumberOfLinks == 1;
}

// The journal's folder, made when missing, opened as itself and held without delete sharing
// while the line is written, so it cannot be swapped for a link meanwhile. The tool may run
// elevated: a folder that is a junction or symbolic link would let it write where the user may
// not, so such a folder is refused (null handle).
FileHandle OpenJournalFolder(const std::wstring& folder) {
  ::CreateDirectoryW(folder.c_str(), nullptr);  // usually there already: the checks below decide
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !IsPlain(attributes, FILE_ATTRIBUTE_DIRECTORY)) return FileHandle();
  FileHandle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle || !IsPlain(handle, FILE_ATTRIBUTE_DIRECTORY)) return FileHandle();
  return handle;
}

// The journal file itself, never what a link of its name points to, nor a file with another name.
FileHandle OpenJournal(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsPlain(attributes, 0)) return FileHandle();
  for (int attempt = 0;; ++attempt) {
    FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) return IsPlainSingleFile(file) ? std::move(file) : FileHandle();
    if (::GetLastError() != ERROR_SHARING_VIOLATION || attempt + 1 >= kOpenAttempts) return file;
    ActiveClock().Sleep(kOpenRetryMs);
  }
}

bool WriteAll(const FileHandle& file, std::string_view bytes) {
  DWORD written = 0;
  return bytes.empty() || (::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size());
}

// Keeps the newest half of a journal that would outgrow its cap, then appends the line.
bool AppendCapped(const FileHandle& file, const std::string& line) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return false;
  const auto length = static_cast<unsigned long long>(size.QuadPart);
  if (length + line.size() > kJournalCapBytes) {
    // Only the newest cap's worth can matter for what is kept.
    const auto readLength = static_cast<DWORD>(std::min<unsigned long long>(length, kJournalCapBytes));
    LARGE_INTEGER from{};
    from.QuadPart = static_cast<LONGLONG>(length - readLength);
    std::string content(readLength, '\0');
    DWORD read = 0;
    if (!::SetFilePointerEx(file.Get(), from, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.Get(), content.data(), readLength, &read, nullptr) || read != readLength)
      return false;
    const std::string kept(JournalKeptTail(content, line.size(), kJournalCapBytes));
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !WriteAll(file, kept) ||
        !::SetEndOfFile(file.Get()))
      return false;
  }
  const LARGE_INTEGER none{};
  return ::SetFilePointerEx(file.Get(), none, nullptr, FILE_END) && WriteAll(file, line);
}

bool AppendLine(std::string_view kind, const JournalFields& fields) {
  const std::wstring path = UpdateJournalPath();
  bool written = false;
  if (!path.empty()) {
    const FileHandle folder = OpenJournalFolder(path.substr(0, path.rfind(L'\\')));
    const FileHandle file = folder ? OpenJournal(path) : FileHandle();
    written = file && AppendCapped(file, FormatJournalLine(LocalStamp(), kind, fields));
  }
  if (!written)
    ::OutputDebugStringW((L"update journal not written: error " + std::to_wstring(::GetLastError())).c_str());
  return written;
}

}  // namespace

std::wstring UpdateJournalPath() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
    return L"";
  return std::wstring(folder) + L"\\Quorvel Firmware Tool\\update-log.txt";
}

bool JournalUpdateAttempt(const UpdateJournalEntry& entry) {
  JournalFields fields = {
      {"mode", WideToUtf8(entry.strMode)},
      {"path", WideToUtf8(entry.strPath)},
      {"model", WideToUtf8(entry.strModel)},
      {"drive", WideToUtf8(entry.strDrive)},
      {"installed", WideToUtf8(entry.strInstalledVersion)},
      {"package", WideToUtf8(entry.strPackageVersion)},
      {"result", std::to_string(entry.resultCode) + " " + entry.strResultName},
  };
  if (!entry.bSucceeded) {
    fields.emplace_back("step", WideToUtf8(entry.failure.strStep));
    fields.emplace_back("error", SystemErrorText(entry.failure.systemError));
  }
  return AppendLine("update", fields);
}

bool JournalFailure(std::wstring_view source, std::wstring_view what, std::uint32_t systemError) {
  return AppendLine(
      "failure", {{"source", WideToUtf8(source)}, {"what", WideToUtf8(what)}, {"error", SystemErrorText(systemError)}});
}

bool JournalNote(std::wstring_view source, std::wstring_view what) {
  return AppendLine("note", {{"source", WideToUtf8(source)}, {"what", WideToUtf8(what)}});
}

bool JournalFailure(std::wstring_view source, const StepFailure& failure) {
  return JournalFailure(source, failure.strStep, failure.systemError);
}

}  // namespace fw
