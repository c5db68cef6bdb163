#include "discovery/model_list.h"

#include <windows.h>

#include <string>

#include "discovery/device_info.h"
#include "package/app_folder.h"
#include "package/package_paths.h"
#include "package/package_text.h"
#include "win/path_exists.h"

namespace fw {

std::wstring PackageModelListPath() { return AdditionalIniPath(GetAppFolder()); }

// The model list is read through the system's profile calls, which open and parse the file
// themselves (and may map a named file to the registry): no call of ours reaches the file, so
// none can go through the file-system seam. A file that cannot be read reads as its defaults: no
// items, UpdateMode 0.

void LoadModelList(const std::wstring& path) {
  if (path.empty() || !PathExists(path)) return;
  for (int index = 0; index < 65535; ++index) {
    const std::wstring key = L"item" + std::to_wstring(index);
    wchar_t value[260] = {};
    ::GetPrivateProfileStringW(L"scanner", key.c_str(), L"", value, 260, path.c_str());
    // The numbering must have no gap: with item0, item1 and item3 present, the loop stops after
    // two.
    if (value[0] == L'\0') break;  // the list ends at the first empty value, before trimming
    const ModelItem item = ParseModelItem(value);
    DEVICEINFO device;
    device.strCompany = item.strCompany;
    device.strModel = item.strModel;
    device.strKind = L"storage";
    device.bStorageMode = 1;
    g_arrDevices.Add(device);
  }
}

int ReadUpdateMode(const std::wstring& path) {
  if (path.empty()) return 0;
  return static_cast<int>(::GetPrivateProfileIntW(L"attribute", L"UpdateMode", 0, path.c_str()));
}

}  // namespace fw
