// A clock for tests: Sleep returns at once and advances virtual time, and every wait is kept
// so a test can check the waits a loop made. An optional hook runs after each wait, which is
// where a scenario changes the simulated world "some polls later".
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <vector>

#include "win/clock.h"

namespace fw_sim {

class VirtualClock final : public fw::Clock {
 public:
  void Sleep(uint32_t milliseconds) override {
    std::function<void(uint64_t)> hook;
    uint64_t now = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_now += milliseconds;
      m_sleeps.push_back(milliseconds);
      hook = m_afterSleep;
      now = m_now;
    }
    if (hook) hook(now);
  }
  uint64_t NowMilliseconds() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
  }
  // Called with the new virtual time after every Sleep.
  void SetAfterSleep(std::function<void(uint64_t)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_afterSleep = std::move(hook);
  }
  std::vector<uint32_t> Sleeps() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sleeps;
  }
  uint64_t TotalSlept() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::accumulate(m_sleeps.begin(), m_sleeps.end(), uint64_t{0});
  }

 private:
  mutable std::mutex m_mutex;
  uint64_t m_now = 0;
  std::vector<uint32_t> m_sleeps;
  std::function<void(uint64_t)> m_afterSleep;
};

}  // namespace fw_sim
