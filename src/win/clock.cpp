#include "win/clock.h"

#include <windows.h>

#include <atomic>

namespace fw {
namespace {

class SystemClock final : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
  uint64_t NowMilliseconds() override { return ::GetTickCount64(); }
};

SystemClock g_systemClock;

}  // namespace

std::atomic<Clock*>& ActiveClockSlot() {
  static std::atomic<Clock*> active{&g_systemClock};
  return active;
}

Clock& ActiveClock() { return *ActiveClockSlot().load(); }

}  // namespace fw
