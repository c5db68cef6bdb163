#include "discovery/driver_discovery.h"

#include <windows.h>

#include "discovery/device_info.h"
#include "discovery/file_version_info.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "text/wide_text.h"
#include "win/folder_entries.h"

namespace fw {

namespace {
bool HasLibraryExtension(const std::wstring& path) {
  return path.size() >= 4 && LowerText(path.substr(path.size() - 4)) == L".dll";
}

void AppendIfDriver(const std::wstring& path) {
  if (!HasLibraryExtension(path)) return;
  CFileVersionInfo info;
  if (!info.Open(path)) return;
  const std::wstring product = info.GetProductName();
  const std::wstring kind = LowerText(info.GetSpecialBuild());
  if (product.empty() || kind != kStorageKind) return;
  DEVICEINFO device;
  device.strDriverPath = path;
  device.strCompany = info.GetCompanyName();
  device.strModel = product;  // as read: its folder in the package is looked up by this name
  device.strKind = kind;
  device.bStorageMode = 0;
  g_arrDevices.Add(device);
}
}  // namespace

void FindDriverLibraries(const std::wstring& folder) {
  const std::uint32_t error = ForEachFolderEntry(AllEntriesPattern(folder), [&folder](const WIN32_FIND_DATAW& entry) {
    // A link or junction leads out of the driver folder, to wherever its maker chose: a library
    // there, loaded by an elevated run, would run as administrator. Neither is followed.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // No depth limit of our own: with no link followed, the walk ends with the tree.
      FindDriverLibraries(path);
    } else {
      AppendIfDriver(path);
    }
    return true;
  });
  // No such folder is no failure: a system without scanner drivers has none. A folder that could
  // not be listed, or whose listing broke off, may hide a scanner's driver.
  if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    JournalFailure(kJournalSourceDiscovery, L"list the driver folder \"" + folder + L"\"", error);
}

}  // namespace fw
