#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "selfextract/extraction_folder_acl.h"

namespace {

using fw::ExtractionFolderAccess;
using fw::SecurityDescriptorText;

constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// Only Administrators and SYSTEM may change the folder; the owner's implicit right to rewrite the
// list is taken away; the user reads and runs. Every entry reaches files and folders made inside,
// and nothing of %TEMP%'s own list comes in.
TEST(ExtractionFolderAccess, OnlyAdministratorsAndSystemMayChangeWhatAnElevatedRunUnpacks) {
  const fw::FolderAccessRules rules = ExtractionFolderAccess(kUser, true);
  EXPECT_TRUE(rules.bProtected);
  ASSERT_EQ(rules.entries.size(), 4u);
  for (const auto& entry : rules.entries) {
    EXPECT_TRUE(entry.bInheritedByFiles);
    EXPECT_TRUE(entry.bInheritedByFolders);
    const bool mayChange = entry.strTrustee == L"BA" || entry.strTrustee == L"SY";
    EXPECT_EQ(entry.rights, mayChange ? fw::kAccessFullControl : fw::kAccessReadAndRun) << entry.rights;
    // Read and run hold no right to write, append, delete a child, delete, rewrite the list or
    // take ownership.
    if (!mayChange) {
      EXPECT_EQ(entry.rights & (0x2u | 0x4u | 0x10u | 0x40u | 0x100u | 0x10000u | 0x40000u | 0x80000u), 0u);
    }
  }
  EXPECT_EQ(
      SecurityDescriptorText(rules),
      std::wstring(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;") + kUser + L")");
}

// Without the Administrators group there is no elevation to protect, and the user must still be
// able to unpack.
TEST(ExtractionFolderAccess, AProcessWithoutAdministratorsKeepsFullControlForItsUser) {
  EXPECT_EQ(SecurityDescriptorText(ExtractionFolderAccess(kUser, false)),
            std::wstring(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;FA;;;") + kUser + L")");
}

// The user's SID goes into the descriptor's text, so nothing but a SID gets in: text that would
// end the entry and add one of its own leaves the user's entry out.
TEST(ExtractionFolderAccess, OnlyASidStringBecomesAnEntry) {
  struct Case {
    const wchar_t* text;
    bool sid;
  };
  const Case cases[] = {
      {L"S-1-5-18", true},
      {kUser, true},
      {L"S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12-13-14", true},  // 15 sub-authorities, the most a SID has
      {L"S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", false},
      {L"", false},
      {L"S-1-5", false},
      {L"S-1-5-", false},
      {L"S-1-5--18", false},
      {L"S-2-5-18", false},
      {L"s-1-5-18", false},
      {L"BA", false},
      {L"S-1-5-18)(A;OICI;FA;;;WD", false},
      {L"S-1-5-18 ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::IsSidString(c.text), c.sid) << std::string(c.text, c.text + std::wcslen(c.text));
    const auto rules = ExtractionFolderAccess(c.text, true);
    EXPECT_EQ(rules.entries.size(), c.sid ? 4u : 3u);
    EXPECT_EQ(SecurityDescriptorText(rules).find(L"WD"), std::wstring::npos);
  }
}

}  // namespace
