#include "drive_sim.h"

#include <winioctl.h>

#include <cstring>
#include <cwctype>

namespace fw_sim {

namespace {
wchar_t Upper(wchar_t letter) { return static_cast<wchar_t>(std::towupper(letter)); }

// Wine's mount manager defines a drive letter for a host (Unix) folder, as winecfg does; the
// product's file calls on "E:\" then reach the folder. (DefineDosDeviceW does not: Wine's file
// name lookup ignores such links.)
constexpr DWORD kDefineUnixDrive = CTL_CODE(0x6D /* 'm' */, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
struct UnixDriveRequest {
  ULONG size;
  ULONG type;
  WCHAR letter;
  USHORT mountPointOffset;  // 0 removes the letter
  USHORT deviceOffset;
  USHORT labelOffset;
};

bool SendUnixDrive(wchar_t letter, UINT type, const char* unixPath) {
  std::vector<char> request(sizeof(UnixDriveRequest) + (unixPath ? std::strlen(unixPath) + 1 : 0), 0);
  auto* header = reinterpret_cast<UnixDriveRequest*>(request.data());
  header->size = static_cast<ULONG>(request.size());
  header->type = type;
  header->letter = static_cast<WCHAR>(std::towlower(letter));
  if (unixPath) {
    header->mountPointOffset = sizeof(UnixDriveRequest);
    std::strcpy(request.data() + sizeof(UnixDriveRequest), unixPath);
  }
  HANDLE manager = ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const BOOL done = ::DeviceIoControl(manager, kDefineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                                      nullptr, 0, &returned, nullptr);
  ::CloseHandle(manager);
  return done != FALSE;
}

void MapLetter(wchar_t letter, const std::wstring& folder) {
  if (folder.empty() || !EnsureMountManager()) return;
  using UnixNameFn = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return;
  char* path = unixName(folder.c_str());
  if (!path) return;
  SendUnixDrive(letter, DRIVE_FIXED, path);
  ::HeapFree(::GetProcessHeap(), 0, path);
}
void UnmapLetter(wchar_t letter, const std::wstring& folder) {
  if (!folder.empty()) SendUnixDrive(letter, DRIVE_UNKNOWN, nullptr);
}

std::wstring ProfileText(const std::wstring& path, const std::wstring& section, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  ::GetPrivateProfileStringW(section.c_str(), key, L"", buffer, 1024, path.c_str());
  return buffer;
}
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}
UINT TypeFromName(const std::wstring& name) {
  if (name == L"removable") return DRIVE_REMOVABLE;
  if (name == L"fixed") return DRIVE_FIXED;
  if (name == L"remote") return DRIVE_REMOTE;
  if (name == L"cdrom") return DRIVE_CDROM;
  if (name == L"ramdisk") return DRIVE_RAMDISK;
  return static_cast<UINT>(_wtoi(name.c_str()));
}
}  // namespace

bool EnsureMountManager() {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  bool running = false;
  SC_HANDLE service = ::OpenServiceW(manager, L"MountMgr", SERVICE_START | SERVICE_QUERY_STATUS);
  if (service) {
    SERVICE_STATUS status = {};
    if (::QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING) ::StartServiceW(service, 0, nullptr);
    // Loading a driver under emulated Wine takes a while; a minute at most.
    for (int poll = 0; poll < 600; ++poll) {
      if (::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING) {
        running = true;
        break;
      }
      ::Sleep(100);
    }
    ::CloseServiceHandle(service);
  }
  ::CloseServiceHandle(manager);
  return running;
}

SimulatedDrives& SimulatedDrives::Instance() {
  static SimulatedDrives* instance = [] {
    auto* drives = new SimulatedDrives;
    // The simulator build of the product takes its drives from the scenario the test names.
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"FW_SIM_DRIVES", path, MAX_PATH) > 0) drives->LoadScenario(path);
    return drives;
  }();
  return *instance;
}

void SimulatedDrives::Add(const SimDrive& drive) {
  SimDrive copy = drive;
  copy.letter = Upper(drive.letter);
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& existing : m_drives) {
    if (existing.letter == copy.letter) {
      UnmapLetter(existing.letter, existing.hostFolder);
      existing = copy;
      MapLetter(copy.letter, copy.hostFolder);
      return;
    }
  }
  m_drives.push_back(copy);
  MapLetter(copy.letter, copy.hostFolder);
}

void SimulatedDrives::Remove(wchar_t letter) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_drives.begin(); it != m_drives.end(); ++it) {
    if (it->letter == Upper(letter)) {
      UnmapLetter(it->letter, it->hostFolder);
      m_drives.erase(it);
      return;
    }
  }
}

void SimulatedDrives::SetType(wchar_t letter, UINT type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (SimDrive& drive : m_drives)
    if (drive.letter == Upper(letter)) drive.type = type;
}

void SimulatedDrives::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SimDrive& drive : m_drives) UnmapLetter(drive.letter, drive.hostFolder);
  m_drives.clear();
}

void SimulatedDrives::SetScsiTarget(ScsiTarget* target) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_target = target;
}

bool SimulatedDrives::LoadScenario(const std::wstring& path) {
  wchar_t names[4096] = {};
  ::GetPrivateProfileSectionNamesW(names, 4096, path.c_str());
  bool found = false;
  for (const wchar_t* name = names; *name; name += wcslen(name) + 1) {
    const std::wstring section = name;
    if (section.size() != 7 || _wcsnicmp(section.c_str(), L"drive.", 6) != 0) continue;
    SimDrive drive;
    drive.letter = section[6];
    const std::wstring type = ProfileText(path, section, L"type");
    drive.type = type.empty() ? DRIVE_REMOVABLE : TypeFromName(type);
    drive.hostFolder = ProfileText(path, section, L"folder");
    drive.vendor = Narrow(ProfileText(path, section, L"vendor"));
    drive.product = Narrow(ProfileText(path, section, L"product"));
    drive.openFails = ProfileText(path, section, L"open_fails") == L"1";
    drive.queryFails = ProfileText(path, section, L"query_fails") == L"1";
    Add(drive);
    found = true;
  }
  return found;
}

std::vector<std::string> SimulatedDrives::Record() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_record;
}

void SimulatedDrives::ClearRecord() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_record.clear();
}

DWORD SimulatedDrives::LogicalDrives() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  DWORD mask = 0;
  for (const SimDrive& drive : m_drives)
    if (drive.letter >= L'A' && drive.letter <= L'Z') mask |= 1u << (drive.letter - L'A');
  return mask;
}

UINT SimulatedDrives::DriveType(wchar_t letter) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SimDrive& drive : m_drives)
    if (drive.letter == Upper(letter)) return drive.type;
  return DRIVE_NO_ROOT_DIR;
}

bool SimulatedDrives::Find(wchar_t letter, SimDrive* found) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SimDrive& drive : m_drives) {
    if (drive.letter == Upper(letter)) {
      *found = drive;
      return true;
    }
  }
  return false;
}

void SimulatedDrives::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_record.push_back(line);
}

ScsiTarget* SimulatedDrives::Target() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_target;
}

}  // namespace fw_sim
