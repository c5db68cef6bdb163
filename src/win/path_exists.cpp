#include "win/path_exists.h"

#include <windows.h>

#include "win/file_system.h"

namespace fw {
namespace {

// The answers that say nothing can be at the path.
bool SaysNothingIsThere(std::uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PathExists(const std::wstring& path) {
  if (path.empty()) return false;
  std::wstring looked = path;
  const bool root = looked.size() == 3 && looked[1] == L':';
  if (looked.back() == L'\\' && !root) looked.pop_back();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return !SaysNothingIsThere(fs::ReadAttributes(looked, data));
}

}  // namespace fw
