// The scanner's storage card as the computer sees it: a drive whose type the simulated port
// reports, and whose root takes the files. The card is the C: drive of the test prefix (a
// private copy per test session), which needs no letter defined for it: its root gets the
// card's files, and whatever appeared there while the card lived is removed with it. It can
// refuse new files like a write-protected card, and it can stay away until some one-second
// polls after the prepare-update command, then show up as a removable drive that takes files
// (counted on the virtual clock the product waits on).
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "virtual_clock.h"

namespace fw_sim {

class StorageCard {
 public:
  explicit StorageCard(UINT type = DRIVE_REMOVABLE);
  ~StorageCard();
  StorageCard(const StorageCard&) = delete;
  StorageCard& operator=(const StorageCard&) = delete;

  std::wstring Drive() const;  // "E:"
  wchar_t Letter() const { return m_letter; }
  std::wstring Folder() const;  // the root, with its backslash
  void SetType(UINT type);
  // The card leaves (shows as no drive) after the port has answered `answers` more questions
  // for its type: 1 lets the card wait's poll see it and then takes it away during the copy.
  void LeaveAfterAnswers(int answers);

  // Write-protected: the probe file "~touch" and every name in `names` cannot be created,
  // replaced or deleted in the root (each is held by a folder of that name).
  void SetReadOnly(const std::vector<std::wstring>& names = {});
  void SetWritable();

  // Until `polls` one-second waits on `clock` have passed after the prepare-update command,
  // the card shows as no drive and takes no file; then it is a writable removable drive.
  void AppearAfterPolls(VirtualClock& clock, int polls);
  // The prepare-update command reached the scanner: the poll count starts.
  void OnPrepareUpdate();
  // Learns of the prepare-update command from a test driver's call record (its class 2, code
  // 0x402A call), checked at every wait.
  void WatchDriverRecord(const std::wstring& recordPath);
  int PollsSincePrepare() const;

  // The plain files in the root that were not there before the card, by name.
  std::vector<std::wstring> RootFiles() const;
  std::vector<std::uint8_t> ReadRootFile(const std::wstring& name) const;

 private:
  void OnSleep(std::uint64_t now);

  wchar_t m_letter;
  std::wstring m_folder;
  std::vector<std::wstring> m_blockers;
  std::vector<std::wstring> m_filesBefore;
  mutable std::mutex m_mutex;
  bool m_prepared = false;
  std::wstring m_driverRecord;
  int m_pollsDue = -1;
  int m_pollsSincePrepare = 0;
  std::uint64_t m_lastSleepEnd = 0;
  VirtualClock* m_clock = nullptr;
};

}  // namespace fw_sim
