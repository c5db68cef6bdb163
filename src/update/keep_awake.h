// Keeps the computer and its display awake while firmware is written: a PC that goes to sleep in
// the middle of a write can leave the scanner unusable. The system call goes through one seam,
// so a test sees when the state is set and released.
#pragma once
#include <windows.h>

#include <atomic>

#include "win/scoped_override.h"

namespace fw {

constexpr EXECUTION_STATE kKeepAwakeState = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
constexpr EXECUTION_STATE kReleaseAwakeState = ES_CONTINUOUS;

class ExecutionStateSetter {
 public:
  virtual ~ExecutionStateSetter() = default;
  // SetThreadExecutionState: the previous state, 0 on failure.
  virtual EXECUTION_STATE Set(EXECUTION_STATE state) = 0;
};

// The system's setter unless a test has installed another.
ExecutionStateSetter& ActiveExecutionStateSetter();

// The slot that holds the active setter.
std::atomic<ExecutionStateSetter*>& ActiveExecutionStateSetterSlot();

// Installs a setter for the life of this object (tests only).
using ScopedExecutionStateOverride = ScopedOverride<ExecutionStateSetter, &ActiveExecutionStateSetterSlot>;

// Asks for the system and the display to stay on for its lifetime, on every path out. The
// request belongs to the calling thread: create and end it on the thread that writes.
class KeepAwakeWhileWriting {
 public:
  KeepAwakeWhileWriting() { ActiveExecutionStateSetter().Set(kKeepAwakeState); }
  ~KeepAwakeWhileWriting() { ActiveExecutionStateSetter().Set(kReleaseAwakeState); }
  KeepAwakeWhileWriting(const KeepAwakeWhileWriting&) = delete;
  KeepAwakeWhileWriting& operator=(const KeepAwakeWhileWriting&) = delete;
};

}  // namespace fw
