#include "builder/package_builder_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {

// The model list and the catalogue decide whether a folder is a package; case does not.
TEST(PackageBuilderPaths, APackageNeedsItsModelListAndItsCatalogue) {
  struct Case {
    std::vector<std::wstring> files;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {{L"Additional.ini", L"info.ini"}, L""},
      {{L"additional.ini", L"INFO.INI", L"notes.txt"}, L""},
      {{}, L"it holds no model list Additional.ini and no catalogue info.ini"},
      {{L"info.ini"}, L"it holds no model list Additional.ini"},
      {{L"Additional.ini", L"info.ini.bak", L"info"}, L"it holds no catalogue info.ini"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::DescribeMissingPackageFiles(c.files), c.expected) << c.files.size() << " files";
}

}  // namespace
