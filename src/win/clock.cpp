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
std::atomic<Clock*> g_activeClock{&g_systemClock};

}  // namespace

Clock& ActiveClock() { return *g_activeClock.load(); }

ScopedClockOverride::ScopedClockOverride(Clock& clock) : m_previous(g_activeClock.exchange(&clock)) {}
ScopedClockOverride::~ScopedClockOverride() { g_activeClock.store(m_previous); }

}  // namespace fw
