#include "app/start_text_output.h"

#include <windows.h>

#include "text/utf_text.h"
#include "win/handles.h"

namespace fw {
namespace {

constexpr wchar_t kToolName[] = L"Quorvel Firmware Tool";

// A console takes the text as it is; a file or a pipe gets UTF-8.
bool WriteText(HANDLE out, const std::wstring& text) {
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(out, &mode))
    return ::WriteConsoleW(out, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  const std::string bytes = Utf8FromWide(text);
  return ::WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

bool IsUsableHandle(HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool WriteToStartingConsole(const std::wstring& text) {
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // The console's own screen buffer, a device rather than a file: not a file-system call.
  const FileHandle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  const bool written = console && WriteText(console.Get(), L"\r\n" + text);
  ::FreeConsole();
  return written;
}

}  // namespace

StartTextShown ShowStartText(const std::wstring& text) {
  // A redirection comes first: "FW.exe --version > v.txt" from a console must fill the file.
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsUsableHandle(out) && WriteText(out, text)) return {StartTextPlace::kStandardOutput, {}};
  if (WriteToStartingConsole(text)) return {StartTextPlace::kStartingConsole, {}};
  if (::MessageBoxW(nullptr, text.c_str(), kToolName, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) != 0)
    return {StartTextPlace::kMessageBox, {}};
  const DWORD error = ::GetLastError();
  return {StartTextPlace::kNowhere, StepFailure(L"show the text in a message box", error)};
}

}  // namespace fw
