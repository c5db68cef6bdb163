#include "discovery/device_info.h"

namespace fw {

CDeviceArray g_arrDevices;

int CDeviceArray::GetSize() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_devices.size());
}

DEVICEINFO CDeviceArray::GetAt(int index) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_devices.size())) throw CInvalidArgException();
  return m_devices[static_cast<std::size_t>(index)];
}

int CDeviceArray::Add(const DEVICEINFO& device) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_devices.push_back(device);
  return static_cast<int>(m_devices.size()) - 1;
}

void CDeviceArray::RemoveAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_devices.clear();
  ++m_generation;
}

std::vector<DEVICEINFO> CDeviceArray::GetAll() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_devices;
}

std::vector<DEVICEINFO> CDeviceArray::GetAll(std::uint64_t& generation) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  generation = m_generation;
  return m_devices;
}

std::uint64_t CDeviceArray::GetGeneration() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_generation;
}

void ClearDevices() { g_arrDevices.RemoveAll(); }

}  // namespace fw
