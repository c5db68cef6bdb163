// The live side of FW_sim.exe's drives: the drive scenario file can change while the program
// runs (a drive arrives or leaves), and the simulated port then answers from what the file
// says now. Tests replace the file in one step (tests/e2e/harness/live_drive_scenario_file.h),
// so the program never reads half a file.
#pragma once
#include <mutex>
#include <string>

namespace fw_sim {

class SimulatedDrives;

class LiveDriveScenario {
 public:
  explicit LiveDriveScenario(std::wstring path) : m_path(std::move(path)) {}
  const std::wstring& Path() const { return m_path; }
  // Reloads `drives` from the file when its content differs from the last load (a missing
  // file counts as no drives).
  void Follow(SimulatedDrives& drives);

 private:
  std::wstring m_path;
  std::mutex m_mutex;
  bool m_bLoaded = false;
  std::string m_lastContent;
};

}  // namespace fw_sim
