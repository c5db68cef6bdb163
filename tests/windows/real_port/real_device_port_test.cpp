// The real device port against Wine's own calls (this file and the port are built with their
// namespace renamed, beside the simulated port the other tests use).
#include <gtest/gtest.h>

#include "win/device_port.h"

namespace fw {
namespace {

// Wine answers the drive mask and the drive types through its mount manager, which every test
// session starts with its first program.
TEST(RealDevicePort, SystemDriveIsInTheMaskAndFixed) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
  const wchar_t letter = windows[0];
  EXPECT_NE(PortGetLogicalDrives() & (1u << (letter - L'A')), 0u);
  EXPECT_EQ(PortGetDriveType(std::wstring(1, letter) + L":"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(PortGetDriveType(std::wstring(1, letter) + L":\\"), static_cast<UINT>(DRIVE_FIXED));
}

TEST(RealDevicePort, MissingDriveDoesNotOpen) {
  const DWORD mask = PortGetLogicalDrives();
  int free = 25;
  while (free > 2 && (mask & (1u << free))) --free;
  const std::wstring drive = std::wstring(1, static_cast<wchar_t>(L'A' + free)) + L":";
  EXPECT_EQ(PortGetDriveType(drive), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  DeviceVolume volume;
  EXPECT_NE(volume.Open(drive, GENERIC_READ), 0u);
  EXPECT_FALSE(volume.IsOpen());
  DWORD returned = 123;
  unsigned char answer[548] = {};
  EXPECT_FALSE(volume.QueryStorageProperty(answer, sizeof(answer), &returned));
  EXPECT_EQ(returned, 0u);
}

// Wine gives no identification for a folder-backed drive: whether the volume opens or not,
// the calls end cleanly and leave nothing open.
TEST(RealDevicePort, SystemVolumeIdentityQueryEndsCleanly) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
  DeviceVolume volume;
  const bool opened = volume.Open(std::wstring(1, windows[0]) + L":", GENERIC_READ) == 0;
  EXPECT_EQ(volume.IsOpen(), opened);
  unsigned char answer[548] = {};
  DWORD returned = 0;
  const bool answered = volume.QueryStorageProperty(answer, sizeof(answer), &returned);
  if (!opened) EXPECT_FALSE(answered);
  EXPECT_LE(returned, sizeof(answer));
  unsigned char block[80] = {};
  volume.Close();
  EXPECT_FALSE(volume.IsOpen());
  EXPECT_EQ(volume.ScsiPassThroughDirect(block, sizeof(block), &returned), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(returned, 0u);
}

}  // namespace
}  // namespace fw
