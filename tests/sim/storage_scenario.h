// The storage side scripted by a scenario file, for the simulator build of the product
// (FW_sim.exe) where no test code runs in-process (see ScenarioStorageTarget). The file is an INI file:
//
//   [scanner]
//   drive=Q                      the letter whose volume answers the vendor protocol
//   busy_before_chunk=3,0,1      busy answers to query 3 before chunk 0, 1, 2, ...
//   busy_forever=0   busy_query_fails=0   chunk_queries_fail=0
//   status_polls=2               "not done" answers after each command
//   fault=write,2,command        step (address|write|finish), chunk, kind (command|status|never|throws)
//   received_image=Z:\...\received.bin   the device memory from 0x4000, rewritten after each chunk
//   record=Z:\...\requests.log           one line per request, written at finish and at exit
#pragma once
#include <string>

#include <windows.h>

#include "storage_scanner.h"
#include "storage_scsi_target.h"

namespace fw_sim {

struct StorageScenarioFile {
  wchar_t letter = 0;  // 0: no [scanner] section
  StorageScenario scenario;
  std::wstring receivedImagePath;
  std::wstring recordPath;
};

StorageScenarioFile LoadStorageScenario(const std::wstring& path);

// A scanner answering a scenario file on its drive letter. It rewrites the received image after
// each chunk and the request record at the finish command and when it goes, so a test that only
// sees files finds both however the run ended. Install it with SetScsiTarget (it replaces the
// inner target it registers itself).
class ScenarioScsiTarget final : public ScsiTarget {
 public:
  explicit ScenarioScsiTarget(StorageScenarioFile file);
  ~ScenarioScsiTarget() override;
  bool PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) override;
  const StorageScanner& Scanner() const { return m_scanner; }

 private:
  void WriteRecord() const;

  StorageScenarioFile m_file;
  StorageScanner m_scanner;
  StorageScsiTarget m_target;
};

// The scanner of the scenario file named by the environment variable FW_SIM_STORAGE, made on
// first use and kept for the life of the process; null without one. The simulated port asks
// for it when no target is installed, so FW_sim.exe answers pass-through from the scenario.
ScsiTarget* ScenarioStorageTarget();

// "q3", "c5 len=65536 addr" style lines, one per request, for the record file.
std::string DescribeRequest(const StorageRequest& request);

}  // namespace fw_sim
