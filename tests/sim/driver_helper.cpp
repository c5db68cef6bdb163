// The helper library a scanner driver ships beside itself and loads by bare name at run time
// (the helper_user variant of the test driver). Built twice under the same file name,
// qvhelper.dll: the real helper, and a canary that is planted where the tool must never look
// (beside the program, the current folder) and leaves a marker file beside itself when it is
// loaded.
#include <windows.h>

#include <cwchar>

extern "C" __declspec(dllexport) int __stdcall HelperReady() { return 1; }

#ifdef FW_HELPER_CANARY
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  wchar_t* slash = length && length < MAX_PATH ? std::wcsrchr(path, L'\\') : nullptr;
  if (slash && (slash - path) + 40 < MAX_PATH) {
    std::wcscpy(slash + 1, L"qvhelper_canary_loaded.txt");
    HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
  }
  return TRUE;
}
#endif
