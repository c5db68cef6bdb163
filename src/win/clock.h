// The one seam for waiting. Product code waits through ActiveClock(); tests install a
// virtual clock so that poll loops and retries run in virtual time. Pure header: code of the
// pure core takes a Clock& parameter instead of calling ActiveClock().
#pragma once
#include <atomic>
#include <cstdint>

#include "win/scoped_override.h"

namespace fw {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits `milliseconds` (a virtual clock only advances its time).
  virtual void Sleep(uint32_t milliseconds) = 0;
  // A monotonic millisecond count; only differences mean anything.
  virtual uint64_t NowMilliseconds() = 0;
};

// The clock the product waits on: the system clock unless a test has installed another.
Clock& ActiveClock();

// The slot that holds the active clock.
std::atomic<Clock*>& ActiveClockSlot();

// Installs a clock as the active clock for the life of this object (tests only).
using ScopedClockOverride = ScopedOverride<Clock, &ActiveClockSlot>;

}  // namespace fw
