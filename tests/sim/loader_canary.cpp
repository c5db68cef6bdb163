// A library that must never be loaded: the loader test plants copies of it, under the name of
// every library a program loads, in the program's folder. A copy that is loaded leaves
// "<its own file name>.loaded" beside itself.
//
// Built without the C runtime so that it imports kernel32 alone: a canary that needed msvcrt
// could not start where its own msvcrt canary lay beside it.
#include <windows.h>

namespace {

void LeaveMarker(HINSTANCE instance) {
  constexpr wchar_t kSuffix[] = L".loaded";
  wchar_t path[MAX_PATH + sizeof(kSuffix) / sizeof(kSuffix[0])];
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  ::lstrcatW(path, kSuffix);  // kernel32's: no runtime to copy with
  HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
}

}  // namespace

// The entry point itself (no runtime start-up code runs before it).
extern "C" BOOL WINAPI LoaderCanaryEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(instance);
  return TRUE;
}
