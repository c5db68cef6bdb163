#include "package/app_folder.h"

#include <windows.h>

#include "package/package_paths.h"

namespace fw {

std::wstring GetAppFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return FolderOfModulePath(path);
}

}  // namespace fw
