// The test scanner driver library: the five exports, answering as the scenario file beside the
// library says ("driver_scenario.ini", section [driver]) and appending every call it receives
// to "driver_calls.log" beside it. Built once per version-resource variant (driver_versions/).
//
// Scenario keys (all optional): version (text put at byte 32 of the ability buffer, default
// "0.40"), initialize_driver and initialize_scanner (return values, default 1),
// battery_available (the code 90 byte, default 1), battery (code 91 bytes "byte0,level,min",
// default "0,3,1"), ready (the code 92 byte, default 1), fail_codes (GeneralOperation codes
// that return 0, comma-separated, e.g. "91,92"), hold (1: InitializeDriver signals the event
// "fw_test_driver_entered" and waits up to a minute for "fw_test_driver_release", so a test can
// act while a driver call is under way).
//
// The helper_user variant (FW_TEST_DRIVER_LOADS_HELPER) loads "qvhelper.dll" by bare name at
// InitializeDriver, as vendor drivers load the libraries they ship beside themselves, and fails
// its initialisation when that load fails; it records "helper <full path>" and frees the helper
// at TerminateDriver.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "discovery/driver_interface.h"

namespace {

HMODULE g_self = nullptr;

void BesideSelf(const wchar_t* name, wchar_t* path) {
  path[0] = 0;
  DWORD length = ::GetModuleFileNameW(g_self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (!slash || (slash - path) + 1 + std::wcslen(name) >= MAX_PATH) return;
  std::wcscpy(slash + 1, name);
}

void Record(const char* line) {
  wchar_t path[MAX_PATH];
  BesideSelf(L"driver_calls.log", path);
  HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
  ::WriteFile(file, "\r\n", 2, &written, nullptr);
  ::CloseHandle(file);
}

void ScenarioText(const char* key, const char* fallback, char* out, DWORD size) {
  wchar_t path[MAX_PATH];
  BesideSelf(L"driver_scenario.ini", path);
  char narrowPath[MAX_PATH * 2];
  ::WideCharToMultiByte(CP_ACP, 0, path, -1, narrowPath, sizeof(narrowPath), nullptr, nullptr);
  ::GetPrivateProfileStringA("driver", key, fallback, out, size, narrowPath);
}

int ScenarioInt(const char* key, int fallback) {
  char text[64];
  char fallbackText[16];
  std::snprintf(fallbackText, sizeof(fallbackText), "%d", fallback);
  ScenarioText(key, fallbackText, text, sizeof(text));
  return std::atoi(text);
}

[[maybe_unused]] bool CodeFails(int code) {
  char list[256];
  ScenarioText("fail_codes", "", list, sizeof(list));
  for (char* item = std::strtok(list, ", "); item; item = std::strtok(nullptr, ", "))
    if (std::atoi(item) == code) return true;
  return false;
}

#ifdef FW_TEST_DRIVER_LOADS_HELPER
HMODULE g_helper = nullptr;

// The helper by bare name: wherever the process's library search finds it.
bool LoadHelper() {
  g_helper = ::LoadLibraryW(L"qvhelper.dll");
  if (!g_helper) {
    Record("helper missing");
    return false;
  }
  using HelperReadyFunction = int(__stdcall*)();
  const auto ready =
      reinterpret_cast<HelperReadyFunction>(reinterpret_cast<void*>(::GetProcAddress(g_helper, "HelperReady")));
  char path[MAX_PATH * 2] = "helper ";
  const DWORD prefix = 7;
  const DWORD length = ::GetModuleFileNameA(g_helper, path + prefix, static_cast<DWORD>(sizeof(path)) - prefix);
  path[prefix + length] = 0;
  Record(path);
  if (!ready || ready() != 1) {
    ::FreeLibrary(g_helper);
    g_helper = nullptr;
    return false;
  }
  return true;
}

void FreeHelper() {
  if (g_helper) ::FreeLibrary(g_helper);
  g_helper = nullptr;
}
#endif

}  // namespace

extern "C" {

__declspec(dllexport) std::int32_t FW_DRIVER_CALL InitializeDriver() {
  Record("InitializeDriver");
#ifdef FW_TEST_DRIVER_LOADS_HELPER
  if (!LoadHelper()) return 0;
#endif
  if (ScenarioInt("hold", 0) == 1) {
    HANDLE entered = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"fw_test_driver_entered");
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, L"fw_test_driver_release");
    if (entered) ::SetEvent(entered);
    if (release) ::WaitForSingleObject(release, 60000);
    if (entered) ::CloseHandle(entered);
    if (release) ::CloseHandle(release);
  }
  return ScenarioInt("initialize_driver", 1);
}

__declspec(dllexport) std::int32_t FW_DRIVER_CALL InitializeScanner() {
  Record("InitializeScanner");
  return ScenarioInt("initialize_scanner", 1);
}

__declspec(dllexport) std::int32_t FW_DRIVER_CALL TerminateDriver() {
  Record("TerminateDriver");
#ifdef FW_TEST_DRIVER_LOADS_HELPER
  FreeHelper();
#endif
  return 1;
}

__declspec(dllexport) std::int32_t FW_DRIVER_CALL GetScannerAbilityEx(std::uint8_t* ability) {
  Record("GetScannerAbilityEx");
  char version[fw::kAbilityBufferSize];
  ScenarioText("version", "0.40", version, sizeof(version));
  // The text and its NUL stay inside the buffer whatever the scenario says.
  const std::size_t room = fw::kAbilityBufferSize - fw::kAbilityVersionOffset - 1;
  std::size_t length = std::strlen(version);
  if (length > room) length = room;
  std::memcpy(ability + fw::kAbilityVersionOffset, version, length);
  ability[fw::kAbilityVersionOffset + length] = 0;
  return 1;
}

#ifndef FW_TEST_DRIVER_WITHOUT_GENERAL_OPERATION
__declspec(dllexport) std::int32_t FW_DRIVER_CALL
    GeneralOperation(std::int32_t opClass, std::int32_t code, std::int32_t constant, std::int32_t size,
                     std::uint8_t* buffer) {
  char line[160];
  std::snprintf(line, sizeof(line), "GeneralOperation %d %d %d %d in=%d", static_cast<int>(opClass),
                static_cast<int>(code), static_cast<int>(constant), static_cast<int>(size), size > 0 ? buffer[0] : -1);
  Record(line);
  if (CodeFails(code)) return 0;
  if (opClass == 1 && code == 90 && size >= 1) {
    buffer[0] = static_cast<std::uint8_t>(ScenarioInt("battery_available", 1));
  } else if (opClass == 1 && code == 91 && size >= 4) {
    char bytes[64];
    ScenarioText("battery", "0,3,1", bytes, sizeof(bytes));
    int values[3] = {0, 0, 0};
    std::sscanf(bytes, "%d,%d,%d", &values[0], &values[1], &values[2]);
    for (int i = 0; i < 3; ++i) buffer[i] = static_cast<std::uint8_t>(values[i]);
  } else if (opClass == 1 && code == 92 && size >= 1) {
    buffer[0] = static_cast<std::uint8_t>(ScenarioInt("ready", 1));
  }
  return 1;
}
#endif

}  // extern "C"

// The exports have the types the tool calls them through.
static_assert(sizeof(static_cast<fw::PFN_InitializeDriver>(&InitializeDriver)) > 0, "");
static_assert(sizeof(static_cast<fw::PFN_GetScannerAbilityEx>(&GetScannerAbilityEx)) > 0, "");
#ifndef FW_TEST_DRIVER_WITHOUT_GENERAL_OPERATION
static_assert(sizeof(static_cast<fw::PFN_GeneralOperation>(&GeneralOperation)) > 0, "");
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = instance;
    Record("load");
  } else if (reason == DLL_PROCESS_DETACH) {
    Record("unload");
  }
  return TRUE;
}
