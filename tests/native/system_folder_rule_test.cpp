#include "win/system_folder_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramDataFromProfileList, TakesTheDriveFromTheWindowsFolderNeverFromElsewhere) {
  struct Case {
    const wchar_t* value;
    const wchar_t* windows;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {L"%SystemDrive%\\ProgramData", L"C:\\Windows", L"C:\\ProgramData"},  // as Windows stores it
      {L"%SYSTEMDRIVE%\\ProgramData\\", L"D:\\WINDOWS", L"D:\\ProgramData"},
      {L"C:\\ProgramData", L"C:\\windows", L"C:\\ProgramData"},  // as Wine stores it
      {L"E:\\Shared Data", L"C:\\Windows", L"E:\\Shared Data"},  // moved by the administrator
      {L"%SystemRoot%\\..\\Data", L"C:\\Windows\\", L"C:\\Windows\\..\\Data"},
      // A variable the system does not set for itself is the environment's: the default instead.
      {L"%USERPROFILE%\\ProgramData", L"C:\\Windows", L"C:\\ProgramData"},
      {L"%ProgramData%", L"C:\\Windows", L"C:\\ProgramData"},
      {L"%SystemDrive\\ProgramData", L"C:\\Windows", L"C:\\ProgramData"},  // no closing %
      {L"ProgramData", L"C:\\Windows", L"C:\\ProgramData"},                // no full path
      {L"\\\\server\\share", L"C:\\Windows", L"C:\\ProgramData"},
      {L"", L"C:\\Windows", L"C:\\ProgramData"},         // no value
      {L"%SystemDrive%\\ProgramData", L"Windows", L""},  // the Windows folder is no full path
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::ProgramDataFromProfileList(c.value, c.windows), c.folder)
        << std::string(c.value, c.value + std::char_traits<wchar_t>::length(c.value));
}

}  // namespace
