// Changing the drives of a running FW_sim.exe: its drive scenario file (FW_SIM_DRIVES) is
// replaced in one step, a new file renamed over the old one, so the program reads either
// the old or the new content, never half of one. Header-only.
#pragma once
#include <windows.h>

#include <string>

#include "win/handles.h"

namespace fw_e2e {

inline bool ReplaceDriveScenarioFile(const std::wstring& path, const std::string& content) {
  const std::wstring next = path + L".next";
  {
    fw::FileHandle file(
        CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
      return false;
  }
  return MoveFileExW(next.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace fw_e2e
