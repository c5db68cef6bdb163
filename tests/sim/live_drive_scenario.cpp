/*
 * Brings the simulated drives in line with a scenario file by comparing its whole content with the
 * last content seen.
 */
#include "live_drive_scenario.h"

#include <windows.h>

#include "drive_sim.h"
#include "win/handles.h"

namespace fw_sim {

namespace {
bool ReadWhole(const std::wstring& path, std::string* content) {
  // The sharing flags let another process write, rename or delete the file while this handle is
  // open.
  fw::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  content->assign(64 * 1024, '\0');
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file.Get(), content->data(), static_cast<DWORD>(content->size()), &read, nullptr);
  content->resize(ok ? read : 0);
  return ok != FALSE;
}
}  // namespace

void LiveDriveScenario::Follow(SimulatedDrives& drives) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string content;
  if (!ReadWhole(m_path, &content)) content.clear();
  // m_bLoaded makes the first pass clear the drives even when the file is missing or empty.
  if (m_bLoaded && content == m_lastContent) return;
  m_bLoaded = true;
  m_lastContent = content;
  drives.Clear();
  if (!content.empty()) drives.LoadScenario(m_path);
}

}  // namespace fw_sim
