#include "discovery/refresh.h"

#include <windows.h>

#include <vector>

#include "discovery/device_info.h"
#include "discovery/drive_probe.h"
#include "discovery/driver_discovery.h"
#include "discovery/driver_library.h"
#include "discovery/model_list.h"
#include "discovery/version_file_seam.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/app_folder.h"
#include "package/package_paths.h"
#include "package/package_text.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/path_exists.h"
#include "win/system_folders.h"
#include "win/text_conversion.h"

namespace fw {

std::atomic<bool> g_bRefreshing{false};

namespace {
// The first bytes of a file, through the file-system seam; a version text needs no more. The
// step and the error of the call that failed when the file cannot be opened or read.
StepFailure ReadFileStart(const std::wstring& path, std::string& content) {
  content.clear();
  FileHandle file;
  if (const auto error =
          fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file))
    return StepFailure(L"open the package's version file \"" + path + L"\"", error);
  constexpr DWORD kLimit = 64 * 1024;
  content.assign(kLimit, '\0');
  DWORD read = 0;
  if (const auto error = fs::ReadFile(file.Get(), content.data(), kLimit, read)) {
    content.clear();
    return StepFailure(L"read the package's version file \"" + path + L"\"", error);
  }
  content.resize(read);
  return {};
}

// Clears the busy flag however the refresh ends.
struct RefreshingFlag {
  ~RefreshingFlag() { g_bRefreshing = false; }
};
}  // namespace

// The Windows folder as the system knows it: %windir% is the user's to set (HKCU\Environment
// feeds every process the user starts, elevated ones too), and a library found here is loaded by
// a process that may run as administrator.
std::wstring DriverFolder() {
  std::wstring windows;
  if (const StepFailure failure = SystemWindowsFolder(windows); failure.Failed()) {
    JournalFailure(kJournalSourceDiscovery, failure);
    return L"";
  }
  return (windows.back() == L'\\' ? windows : windows + L"\\") + L"twain_32";
}

int RefreshDevices(const std::wstring& modelListPath) {
  if (g_bRefreshing.exchange(true)) return -1;
  RefreshingFlag clearOnExit;
  const std::wstring folder = DriverFolder();
  LoadModelList(modelListPath);
  if (!folder.empty()) FindDriverLibraries(folder);
  ProbeDrives();
  LoadPackageVersions();
  QueryDrivers();
  return 0;
}

int ReadVersionFile(const std::wstring& path, int index) {
  return ReadVersionFile(path, index, g_arrDevices.GetGeneration());
}

int ReadVersionFile(const std::wstring& path, int index, std::uint64_t generation) {
  if (!PathExists(path)) return 0;
  std::string content;
  PackageVersionText versions;
  // A file that is there but cannot be read leaves both versions empty, and the journal says why.
  if (const StepFailure failure = ReadFileStart(path, content); failure.Failed())
    JournalFailure(kJournalSourceDiscovery, failure);
  else
    versions = ParseVersionText(content);
  const std::wstring firmware = ThreadAnsiToWide(versions.strFirmware);
  const std::wstring wifi = ThreadAnsiToWide(versions.strWifi);
  OnVersionFileRead();
  g_arrDevices.Modify(index, generation, [&](DEVICEINFO& device) {
    device.strNewFwVersion = firmware;
    device.strNewWifiFwVersion = wifi;
  });
  return 1;
}

void LoadPackageVersions() {
  const std::wstring appFolder = GetAppFolder();
  std::uint64_t generation = 0;
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll(generation);
  for (size_t i = 0; i < devices.size(); ++i)
    ReadVersionFile(VersionFilePath(appFolder, devices[i].strModel), static_cast<int>(i), generation);
}

void QueryDrivers() {
  std::uint64_t generation = 0;
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll(generation);
  for (size_t i = 0; i < devices.size(); ++i) {
    const DEVICEINFO& device = devices[i];
    if (device.bStorageMode == 1) continue;
    const int index = static_cast<int>(i);
    if (!g_arrDevices.Modify(index, generation, [](DEVICEINFO& entry) {
          entry.strFwVersion.clear();
          entry.bBatteryInfo = 0;
          entry.byBatteryByte0 = entry.byBatteryLevel = entry.byBatteryMinLevel = 0;
        }))
      return;                               // the inventory was cleared meanwhile
    if (device.strDrive.empty()) continue;  // the driver is only asked about a present scanner
    // The driver calls run without the inventory's lock: the windows keep reading meanwhile.
    DriverQueryResult answer;
    {
      CDriverLibrary library;
      // A present scanner whose driver does not load keeps no version: say which and why.
      if (const StepFailure notLoaded = library.Load(device.strDriverPath); notLoaded.Failed()) {
        JournalFailure(kJournalSourceDiscovery, notLoaded.strStep + L" \"" + device.strDriverPath + L"\"",
                       notLoaded.systemError);
        continue;
      }
      answer = RunDriverQueryCycle(library.Exports());
    }
    const std::wstring version = ThreadAnsiToWide(answer.strFwVersion);
    g_arrDevices.Modify(index, generation, [&](DEVICEINFO& entry) {
      entry.strFwVersion = version;
      entry.bBatteryInfo = answer.bBatteryInfo;
      entry.byBatteryByte0 = answer.byBatteryByte0;
      entry.byBatteryLevel = answer.byBatteryLevel;
      entry.byBatteryMinLevel = answer.byBatteryMinLevel;
    });
  }
}

}  // namespace fw
