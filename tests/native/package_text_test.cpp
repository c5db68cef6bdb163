#include "package/package_paths.h"
#include "package/package_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelItem, SplitsAtFirstCommaAndTrims) {
  struct Case {
    const wchar_t* value;
    const wchar_t* company;
    const wchar_t* model;
  };
  const Case cases[] = {
      {L"Quorvel Inc., Quorvel KX-310", L"Quorvel Inc.", L"Quorvel KX-310"},
      {L"KX-310", L"", L"KX-310"},
      {L"  KX-310\t", L"", L"KX-310"},
      {L"A, B, C", L"A", L"B, C"},
      {L" A ,\tB \u3000", L"A", L"B"},  // ideographic space counts as white space
      {L",", L"", L""},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    const fw::ModelItem item = fw::ParseModelItem(c.value);
    EXPECT_EQ(item.strCompany, c.company) << c.value;
    EXPECT_EQ(item.strModel, c.model) << c.value;
  }
}

TEST(VersionText, FirstTwoTrimmedLines) {
  struct Case {
    std::string content;
    const char* firmware;
    const char* wifi;
  };
  const Case cases[] = {
      {"0.40", "0.40", ""},
      {" 1.02 \r\n\t2.10 \r\n3.00\r\n", "1.02", "2.10"},
      {"1.02\n2.10", "1.02", "2.10"},
      {"1.02\r\n", "1.02", ""},
      {"", "", ""},
      {"\r\n2.10", "", "2.10"},
      {std::string(5000, '9') + "\n", "", ""},  // any length: checked below
  };
  for (const Case& c : cases) {
    const fw::PackageVersionText v = fw::ParseVersionText(c.content);
    if (c.content.size() > 1000) {
      EXPECT_EQ(v.strFirmware, std::string(5000, '9'));
      continue;
    }
    EXPECT_EQ(v.strFirmware, c.firmware) << c.content;
    EXPECT_EQ(v.strWifi, c.wifi) << c.content;
  }
}

TEST(PackagePaths, FormatsFromTheApplicationFolder) {
  const std::wstring folder = fw::FolderOfModulePath(L"C:\\Tools\\FW.exe");
  EXPECT_EQ(folder, L"C:\\Tools\\");
  EXPECT_EQ(fw::AdditionalIniPath(folder), L"C:\\Tools\\Data\\Additional.ini");
  EXPECT_EQ(fw::InfoIniPath(folder), L"C:\\Tools\\Data\\info.ini");
  EXPECT_EQ(fw::VersionFilePath(folder, L"Quorvel KX-310"), L"C:\\Tools\\Data\\FW\\Quorvel KX-310\\ver.txt");
  EXPECT_EQ(fw::ModelFilesPattern(folder, L"M"), L"C:\\Tools\\Data\\FW\\M\\*.*");
  EXPECT_EQ(fw::FirmwareImagePattern(folder, L"M"), L"C:\\Tools\\Data\\FW\\M\\*.bin");
  // Without a backslash the folder is empty and the paths become relative.
  EXPECT_EQ(fw::FolderOfModulePath(L"FW.exe"), L"");
  EXPECT_EQ(fw::InfoIniPath(fw::FolderOfModulePath(L"FW.exe")), L"Data\\info.ini");
}

}  // namespace
