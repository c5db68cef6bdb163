// The folders an elevated step roots itself in, as the system names them: whatever this process's
// environment says.
#include "win/system_folders.h"

#include "journal/update_journal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "scoped_registry_value.h"
#include "scoped_variable.h"

namespace {

const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::wstring WindowsDrive() {
  wchar_t windows[MAX_PATH] = {};
  return std::wstring(windows, ::GetSystemWindowsDirectoryW(windows, MAX_PATH)).substr(0, 2);
}

TEST(SystemFolders, ProgramDataComesFromTheMachinesValueAndTheWindowsFolderNotTheEnvironment) {
  // Stored as Windows stores it, with a variable the environment also carries.
  fw::test::ScopedRegistryValue stored(kProfileList, L"ProgramData", L"%SystemDrive%\\ProgramData", HKEY_LOCAL_MACHINE,
                                       REG_EXPAND_SZ);
  ASSERT_TRUE(stored.IsSet());
  // What a user's own settings hand an elevated process it starts.
  fw::test::ScopedVariable drive(L"SystemDrive", L"Z:");
  fw::test::ScopedVariable data(L"ProgramData", L"Z:\\Taken");
  fw::test::ScopedVariable all(L"ALLUSERSPROFILE", L"Z:\\Taken");
  fw::test::ScopedVariable root(L"SystemRoot", L"Z:\\Windows");
  fw::test::ScopedVariable windir(L"windir", L"Z:\\Windows");

  std::wstring folder;
  const fw::StepFailure failure = fw::ProgramDataFolder(folder);
  ASSERT_FALSE(failure.Failed()) << std::string(failure.strStep.begin(), failure.strStep.end());
  EXPECT_EQ(folder, WindowsDrive() + L"\\ProgramData");
  // The elevated run's journal lies there too.
  EXPECT_EQ(fw::UpdateJournalPath(true), folder + L"\\Quorvel Firmware Tool\\update-log.txt");

  std::wstring windows;
  ASSERT_FALSE(fw::SystemWindowsFolder(windows).Failed());
  EXPECT_EQ(windows.substr(0, 2), WindowsDrive());
  EXPECT_NE(windows.back(), L'\\');
}

TEST(SystemFolders, AFolderTheAdministratorMovedIsTaken) {
  fw::test::ScopedRegistryValue stored(kProfileList, L"ProgramData", L"C:\\Shared Data\\", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(stored.IsSet());
  std::wstring folder;
  ASSERT_FALSE(fw::ProgramDataFolder(folder).Failed());
  EXPECT_EQ(folder, L"C:\\Shared Data");
}

}  // namespace
