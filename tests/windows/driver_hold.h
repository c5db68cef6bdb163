// The events by which a test driver with "hold=1" stops inside InitializeDriver: it signals
// "entered" and waits (up to a minute) for "release", so a test can act while a driver call is
// under way.
#pragma once
#include <windows.h>

#include "win/handles.h"

namespace fw::test {

class DriverHold {
 public:
  DriverHold()
      : m_entered(::CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_entered")),
        m_release(::CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_release")) {}
  ~DriverHold() { Release(); }
  DriverHold(const DriverHold&) = delete;
  DriverHold& operator=(const DriverHold&) = delete;
  bool Entered() const { return ::WaitForSingleObject(m_entered.Get(), 0) == WAIT_OBJECT_0; }
  void Release() { ::SetEvent(m_release.Get()); }

 private:
  fw::KernelHandle m_entered;
  fw::KernelHandle m_release;
};

}  // namespace fw::test
