// The drive side of the scanner simulator, behind the simulated device port: drive letters with
// a type and the identification their storage reports. Process-wide and
// thread-safe, so a clock hook or another thread can change the world while the product polls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fw_sim {

class LiveDriveScenario;

struct SimDrive {
  wchar_t letter = L'E';
  UINT type = DRIVE_REMOVABLE;
  bool openFails = false;   // the volume cannot be opened (locked, no rights, no medium)
  bool queryFails = false;  // the storage property query fails (buffer stays cleared)
  std::string vendor;       // 8-bit identification texts, as the storage reports them
  std::string product;
  // When not empty, the answer to the storage property query, byte for byte (offsets as
  // given, so tests can send absent or out-of-range texts).
  std::vector<std::uint8_t> rawDescriptor;
  // A card that leaves during the update: after this many answers to the type question the
  // drive reports no drive (DRIVE_NO_ROOT_DIR) for good; -1 stays. When `prepareRecord` names a
  // test driver's call record, the answers count only once it holds the prepare-update command.
  int answersBeforeLeaving = -1;
  std::wstring prepareRecord;
};

// True when a test driver's call record (driver_calls.log) holds the prepare-update command
// (its class 2, code 0x402A call).
bool DriverRecordHasPrepareUpdate(const std::wstring& path);

// The storage side's hook: the simulated port hands every SCSI pass-through request to the
// installed target. Without one, the pass-through fails.
class ScsiTarget {
 public:
  virtual ~ScsiTarget() = default;
  // `block`: the SCSI_PASS_THROUGH_DIRECT structure and its sense buffer, as the product sent
  // it; the answer goes into it as DeviceIoControl would put it. The DeviceIoControl result.
  virtual bool PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) = 0;
};

class SimulatedDrives {
 public:
  static SimulatedDrives& Instance();

  // Adds or replaces the drive of that letter.
  void Add(const SimDrive& drive);
  void Remove(wchar_t letter);
  void SetType(wchar_t letter, UINT type);
  // The drive leaves after `answers` more answers to the type question (see SimDrive).
  void LeaveAfterAnswers(wchar_t letter, int answers);
  void Clear();
  // Not owned; null removes it.
  void SetScsiTarget(ScsiTarget* target);

  // Reads a drive scenario ("[drive.E]" sections: type, vendor, product, open_fails,
  // query_fails, leaves_after_answers, prepare_record) and adds its drives. False when the file has no drive section.
  bool LoadScenario(const std::wstring& path);

  // Volume opens and identity queries the port received, as "open E:", "query E:" lines.
  std::vector<std::string> Record() const;
  void ClearRecord();

  // What the port asks (used by the simulated port itself).
  DWORD LogicalDrives() const;
  // Counts the answer of a drive that is to leave.
  UINT DriveType(wchar_t letter);
  bool Find(wchar_t letter, SimDrive* drive) const;
  void Note(const std::string& line);
  ScsiTarget* Target() const;

  // FW_sim.exe: follow the scenario file as it changes while the program runs (see
  // live_drive_scenario.h). The port's questions then answer from the file's present content.
  void FollowScenarioFile(const std::wstring& path);

 private:
  void FollowLiveScenario() const;
  std::shared_ptr<LiveDriveScenario> m_live;
  mutable std::mutex m_mutex;
  std::vector<SimDrive> m_drives;
  std::vector<std::string> m_record;
  ScsiTarget* m_target = nullptr;
};

}  // namespace fw_sim
