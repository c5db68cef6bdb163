#include "package/app_folder.h"

#include <windows.h>

#include <vector>

#include "package/package_paths.h"

namespace fw {
namespace {

// Long paths (\\?\ prefixed, or with long path support) reach 32767 characters.
constexpr DWORD kLongestPath = 32768;

}  // namespace

OwnProgramPath ReadWholeModuleName(const ModuleNameReader& read) {
  // The buffer grows until the path fits: a path longer than MAX_PATH is truncated, not failed.
  for (DWORD capacity = MAX_PATH + 1;; capacity *= 2) {
    if (capacity > kLongestPath) capacity = kLongestPath;
    std::vector<wchar_t> buffer(capacity);
    std::uint32_t error = 0;
    const DWORD length = read(buffer.data(), capacity, error);
    if (length == 0) return {L"", StepFailure(L"the program's own file name could not be read", error)};
    // A name that did not fit comes back truncated to the whole buffer.
    if (length < capacity) return {std::wstring(buffer.data(), length), {}};
    if (capacity == kLongestPath)
      return {L"", StepFailure(L"the program's own file name is too long", ERROR_INSUFFICIENT_BUFFER)};
  }
}

OwnProgramPath GetOwnProgramPath() {
  return ReadWholeModuleName([](wchar_t* buffer, std::uint32_t capacity, std::uint32_t& error) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, capacity);
    error = ::GetLastError();
    return std::uint32_t(length);
  });
}

std::wstring GetAppFolder() { return FolderOfModulePath(GetOwnProgramPath().strPath); }

}  // namespace fw
