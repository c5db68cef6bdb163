#include "package/package_builder_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(PackageBuilderPaths, TheOutputsFolderNameNamesTheModel) {
  struct Case {
    const wchar_t* output;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"Updater.exe", L""},
      {L"Quorvel KX-310\\Updater.exe", L"Quorvel KX-310"},
      {L"C:\\Out\\Quorvel KX-310\\Updater.exe", L"Quorvel KX-310"},
      {L"\\\\server\\share\\a & b\\\u00e9\\Quorvel KX-310\\U.exe", L"Quorvel KX-310"},
      {L"C:\\Updater.exe", L"C:"},
      {L"C:\\Out\\", L"Out"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::GetOutputFolderName(c.output), c.expected) << c.output;
  EXPECT_EQ(fw::ModelIconPath(L"C:\\pkg\\Data", L"Quorvel KX-310"), L"C:\\pkg\\Data\\FW\\Quorvel KX-310\\exe.ico");
  EXPECT_EQ(fw::ModelIconPath(L"Data", L""), L"Data\\FW\\\\exe.ico");
}

}  // namespace
