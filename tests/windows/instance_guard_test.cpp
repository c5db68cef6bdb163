// The single-instance guard against the real named objects of the session.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/fw_app.h"
#include "win/handles.h"

namespace {

constexpr wchar_t kName[] = L"FW_TOOL_instance_guard_test";

TEST(InstanceGuard, FirstSecondAndUnavailable) {
  fw::KernelHandle first;
  ASSERT_EQ(fw::AcquireInstanceGuard(kName, first), fw::InstanceGuard::kAcquired);
  EXPECT_TRUE(first);
  {
    fw::KernelHandle second;
    EXPECT_EQ(fw::AcquireInstanceGuard(kName, second), fw::InstanceGuard::kOtherInstance);
  }
  first.Reset();
  // Given up, the guard can be had again: the relaunched copy after self-extraction.
  fw::KernelHandle again;
  EXPECT_EQ(fw::AcquireInstanceGuard(kName, again), fw::InstanceGuard::kAcquired);
  again.Reset();

  // The name taken by another kind of object: no mutex can be made, and no instance be told.
  fw::KernelHandle squatter(CreateEventW(nullptr, FALSE, FALSE, kName));
  ASSERT_TRUE(squatter);
  fw::KernelHandle blocked;
  EXPECT_EQ(fw::AcquireInstanceGuard(kName, blocked), fw::InstanceGuard::kUnavailable);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));  // what the journal line gives
  EXPECT_FALSE(blocked);
}

}  // namespace
