#include "selfextract/extraction_folder_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The root lies in the Windows folder the system names: SystemTemp where it is a plain folder,
// else Temp; never anything else, and nothing at all for a Windows folder that is no drive path.
TEST(ExtractionFolderRule, TheRootIsTheSystemsTemporaryFolder) {
  struct Case {
    const wchar_t* windows;
    bool systemTemp;
    const wchar_t* root;
  };
  const Case cases[] = {
      {L"C:\\Windows", true, L"C:\\Windows\\SystemTemp"},
      {L"C:\\Windows", false, L"C:\\Windows\\Temp"},
      {L"D:\\WINNT\\", false, L"D:\\WINNT\\Temp"},
      {L"c:\\windows\\\\", true, L"c:\\windows\\SystemTemp"},
      {L"C:\\", false, L"C:\\Temp"},
      {L"", false, L""},
      {L"Windows", false, L""},
      {L"\\\\server\\share\\Windows", false, L""},
      {L"1:\\Windows", false, L""},
      {L"C:/Windows", false, L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::ExtractionRootIn(c.windows, c.systemTemp), c.root) << std::wstring(c.windows).size();
}

// A volume that keeps no access lists (FAT, exFAT, many network shares) cannot hold the protected
// folder: the flag decides, whatever else the volume says.
TEST(ExtractionFolderRule, OnlyAVolumeThatKeepsAccessListsServes) {
  constexpr std::uint32_t kPersistentAcls = 0x8, kCasePreserved = 0x2, kUnicode = 0x4, kReadOnly = 0x80000;
  EXPECT_TRUE(fw::VolumeKeepsAccessLists(kPersistentAcls));
  EXPECT_TRUE(fw::VolumeKeepsAccessLists(kPersistentAcls | kCasePreserved | kUnicode));  // NTFS; Wine's C: (0xa)
  EXPECT_FALSE(fw::VolumeKeepsAccessLists(kCasePreserved | kUnicode));                   // FAT32, exFAT
  EXPECT_FALSE(fw::VolumeKeepsAccessLists(0));
  EXPECT_FALSE(fw::VolumeKeepsAccessLists(kReadOnly | kCasePreserved));
}

TEST(ExtractionFolderRule, ExtractionFoldersAreNamedByTheirPrefixInAnyCase) {
  EXPECT_TRUE(fw::IsExtractionFolderName(L"ZAA_FW_0000123400ABCDEF00"));
  EXPECT_TRUE(fw::IsExtractionFolderName(L"zaa_fw_x"));
  EXPECT_FALSE(fw::IsExtractionFolderName(L"ZAA_FW_"));
  EXPECT_FALSE(fw::IsExtractionFolderName(L"ZAA_FW"));  // the old runs' fixed name: never the tool's now
  EXPECT_FALSE(fw::IsExtractionFolderName(L"ZAA_2x"));
  EXPECT_FALSE(fw::IsExtractionFolderName(L"xZAA_FW_1"));
  EXPECT_FALSE(fw::IsExtractionFolderName(L""));
}

}  // namespace
