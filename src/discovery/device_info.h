// The device inventory: one record per listed or detected scanner, and the process-wide array
// that holds them. Pure code (no <windows.h>): the rules that read it are tested natively.
//
// Every access to g_arrDevices goes through CDeviceArray, whose methods take one lock, so no
// reader or writer on another thread ever sees the array while it grows, clears or fills.
// Records leave the array by value: a copy is independent of the entry it came from.
#pragma once
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw {

struct DEVICEINFO {
  std::wstring strDriverPath;  // driver library; empty for a model-list entry
  std::wstring strCompany;
  std::wstring strModel;     // also the model folder's name under Data\FW
  std::wstring strKind;      // "storage"
  std::wstring strVendorId;  // identification of the matched drive, as reported
  std::wstring strProductId;
  std::wstring strDrive;             // "E:" (no backslash); empty when no drive matched
  std::wstring strFwVersion;         // installed version, as the driver reports it
  std::wstring strNewFwVersion;      // ver.txt line 1, trimmed
  std::wstring strNewWifiFwVersion;  // ver.txt line 2, trimmed
  std::int32_t bBatteryInfo = 0;
  std::uint8_t byBatteryByte0 = 0;
  std::uint8_t byBatteryLevel = 0;
  std::uint8_t byBatteryMinLevel = 0;
  std::uint8_t bStorageMode = 0;  // 1: model-list entry, updated through its storage
};

// The invalid-argument exception of a bad inventory index.
class CInvalidArgException : public std::invalid_argument {
 public:
  CInvalidArgException() : std::invalid_argument("invalid inventory index") {}
};

class CDeviceArray {
 public:
  int GetSize() const;
  // A copy of the entry; throws CInvalidArgException (and changes nothing) when the index is
  // outside the array.
  DEVICEINFO GetAt(int index) const;
  // Appends a copy; returns its index.
  int Add(const DEVICEINFO& device);
  void RemoveAll();
  // A copy of every entry, taken under one lock.
  std::vector<DEVICEINFO> GetAll() const;
  // The same, with the generation the copy belongs to (read under the same lock), for a pass
  // that writes back with Modify.
  std::vector<DEVICEINFO> GetAll(std::uint64_t& generation) const;

  // Changes entries in place under the lock. Keep `change` short: no I/O, no waiting.
  template <typename Change>
  void ForEach(Change change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (DEVICEINFO& device : m_devices) change(device);
  }
  // Changes the entry at `index` under the lock when the array has not been cleared since
  // `generation` was read; false (nothing changed) otherwise or on a bad index. This is how a
  // slow pass (the driver query) writes back what it learned without holding the lock.
  template <typename Change>
  bool Modify(int index, std::uint64_t generation, Change change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation || index < 0 || index >= static_cast<int>(m_devices.size())) return false;
    change(m_devices[static_cast<std::size_t>(index)]);
    return true;
  }
  // Changes on every RemoveAll.
  std::uint64_t GetGeneration() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<DEVICEINFO> m_devices;
  std::uint64_t m_generation = 0;
};

extern CDeviceArray g_arrDevices;

// Removes every entry.
void ClearDevices();

}  // namespace fw
