// Linked into FW_sim.exe alone (never into a library, so it always runs there): when the
// environment names a storage scenario (FW_SIM_STORAGE), a scanner answering it is installed
// as the simulated port's SCSI target for the whole process.
#include <windows.h>

#include <memory>

#include "storage_scenario.h"

namespace fw_sim {
namespace {

struct Installer {
  Installer() {
    wchar_t path[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"FW_SIM_STORAGE", path, MAX_PATH) == 0) return;
    StorageScenarioFile file = LoadStorageScenario(path);
    if (file.letter == 0) return;
    m_target = std::make_unique<ScenarioScsiTarget>(std::move(file));
    SimulatedDrives::Instance().SetScsiTarget(m_target.get());  // in place of the inner target
  }
  ~Installer() {
    if (m_target) SimulatedDrives::Instance().SetScsiTarget(nullptr);
  }
  std::unique_ptr<ScenarioScsiTarget> m_target;
};

Installer g_installer;

}  // namespace
}  // namespace fw_sim
