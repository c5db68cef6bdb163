// Helpers of the discovery tests: scratch folders, the test driver libraries and their call
// records, the driver folder of the test prefix.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "test_files.h"
#include "discovery/device_info.h"
#include "discovery/refresh.h"

namespace fw::test {

inline void WriteBytes(const std::wstring& path, const std::string& bytes) { WriteFileBytes(path, bytes); }

inline std::string ReadBytes(const std::wstring& path) { return ReadFileBytes<std::string>(path); }

// The built test driver of a variant (tests/sim/driver_versions/<variant>.rc).
inline std::wstring TestDriver(const wchar_t* variant) {
  return EnvironmentValue(L"FW_TEST_DRIVERS") + L"\\" + variant + L".dll";
}

inline bool CopyTestDriver(const wchar_t* variant, const std::wstring& target) {
  return ::CopyFileW(TestDriver(variant).c_str(), target.c_str(), FALSE) != FALSE;
}

// The calls the test drivers of `folder` recorded, one per line.
inline std::vector<std::string> DriverCalls(const std::wstring& folder) {
  std::vector<std::string> lines;
  const std::string text = ReadBytes(folder + L"\\driver_calls.log");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline void WriteDriverScenario(const std::wstring& folder, const std::string& keys) {
  WriteBytes(folder + L"\\driver_scenario.ini", "[driver]\r\n" + keys);
}

// The driver folder of the test prefix ("<Windows folder>\twain_32"): made when missing, and left as
// it was found (the test's own files and folders removed, a folder made here removed too).
class TwainFolder {
 public:
  TwainFolder() : m_path(DriverFolder()) { m_created = ::CreateDirectoryW(m_path.c_str(), nullptr) != FALSE; }
  ~TwainFolder() {
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) RemoveTree(*it);
    if (m_created) RemoveTree(m_path);
  }
  TwainFolder(const TwainFolder&) = delete;
  TwainFolder& operator=(const TwainFolder&) = delete;
  const std::wstring& Path() const { return m_path; }
  // A folder below the driver folder, removed afterwards.
  std::wstring Folder(const std::wstring& name) {
    const std::wstring path = m_path + L"\\" + name;
    RemoveTree(path);
    ::CreateDirectoryW(path.c_str(), nullptr);
    m_made.push_back(path);
    return path;
  }

 private:
  std::wstring m_path;
  bool m_created = false;
  std::vector<std::wstring> m_made;
};

inline std::vector<std::wstring> Models() {
  std::vector<std::wstring> models;
  for (const DEVICEINFO& d : g_arrDevices.GetAll()) models.push_back(d.strModel);
  return models;
}

}  // namespace fw::test
