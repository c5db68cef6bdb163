// The catalogue through the real profile lookup, against the package's own info.ini.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <iterator>
#include <vector>

#include "catalogue_state.h"
#include "catalogue/catalogue.h"
#include "catalogue/language_map.h"
#include "discovery/model_list.h"
#include "dialog_driver.h"
#include "test_paths.h"
#include "package/app_folder.h"

namespace {

using fw::GetCatalogueText;

// The texts expected below belong to this one file, so an edit to the sample info.ini can break
// these tests without any change to the code.
std::wstring PackageCatalogue() { return fw::test::SampleDataFolder() + L"\\info.ini"; }

// GetTempPathW ends the folder with a backslash, so the bare name can be appended directly.
std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// CREATE_ALWAYS replaces whatever an earlier run left under the same name. A failing ASSERT_NE
// leaves only this helper, not the test that called it, and it compiles here because the helper
// returns void.
void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The profile functions recognise a UTF-16 file by its byte order mark; without it they may take
  // the same bytes for ANSI text.
  const std::wstring withBom = L"\xFEFF" + text;
  DWORD written = 0;
  ::WriteFile(file, withBom.data(), DWORD(withBom.size() * sizeof(wchar_t)), &written, nullptr);
  ::CloseHandle(file);
}

// Each test of this fixture starts on the package's catalogue in section 1033, whatever was set
// before, and may switch sections freely because the saved state comes back afterwards.
class PackageCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::g_strInfoIniPath = PackageCatalogue();
    fw::SetCatalogueSection(1033);
  }
  // As a member it is built before SetUp runs and destroyed after the test body, so it holds the
  // values from before SetUp changed them.
  const fw::test::ScopedCatalogueState m_savedCatalogue;
};

TEST_F(PackageCatalogueTest, EnglishTextsAsStored) {
  EXPECT_EQ(GetCatalogueText(L"MSG5"),
            L"Failed to connect to the machine\nCheck the following points and try again:\n\n- The machine is turned "
            L"on.\n- The machine is connected to the PC via a USB cable.\n\nPlease refer to the User's Guide for "
            L"details.");
  EXPECT_NE(GetCatalogueText(L"MSG8").find(L"- The  battery may be low."), std::wstring::npos);
  // Quotes doubled in the text stay doubled: the lookup gives ""0"" and not "0", followed by a
  // full stop and a real line break.
  EXPECT_NE(GetCatalogueText(L"MSG10").find(L"displays \"\"0\"\".\n"), std::wstring::npos);
  EXPECT_EQ(GetCatalogueText(L"IDS5"), L"Please wait\u2026");
  EXPECT_EQ(GetCatalogueText(L"IDS35"), L"Select Language");
  EXPECT_EQ(GetCatalogueText(L"msg13"), L"Firmware update completed!");  // keys match without regard to case
  EXPECT_EQ(GetCatalogueText(L"MSG1"), L"");                             // absent keys give empty texts
  EXPECT_EQ(GetCatalogueText(L"IDS2"), L"");
}

// Texts a window cannot do without fall back when the catalogue has none, and only then.
TEST_F(PackageCatalogueTest, AMissingTextGivesTheFallbackAndAPresentOneItsOwnText) {
  EXPECT_EQ(fw::CatalogueTextOr(L"IDS2", L"Quit"), L"Quit");  // absent from the shipped catalogue
  EXPECT_EQ(fw::CatalogueTextOr(L"MSG1", L"Update?"), L"Update?");
  EXPECT_EQ(fw::CatalogueTextOr(L"IDS35", L"Language"), L"Select Language");
  EXPECT_EQ(fw::CatalogueTextOr(L"MSG13", L"done"), L"Firmware update completed!");
  fw::SetCatalogueSection(9999);  // a section the file lacks
  EXPECT_EQ(fw::CatalogueTextOr(L"IDS35", L"Language"), L"Language");
}

TEST_F(PackageCatalogueTest, ChosenSectionRulesEveryLookup) {
  const std::wstring english = GetCatalogueText(L"IDS35");
  fw::SetCatalogueSection(1041);
  EXPECT_EQ(fw::g_strLangSection, L"1041");
  EXPECT_FALSE(GetCatalogueText(L"IDS35").empty());
  EXPECT_NE(GetCatalogueText(L"IDS35"), english);
  EXPECT_EQ(GetCatalogueText(L"IDS8"), L"English");  // language names are English in every section

  fw::SetCatalogueSection(1030);
  EXPECT_EQ(GetCatalogueText(L"IDS36"), L"Bekr\u00E6ftet");  // the check box's word, and nothing after it

  fw::SetCatalogueSection(1044);  // no such section: every text empty
  EXPECT_EQ(GetCatalogueText(L"IDS35"), L"");
}

// Every text of every section as the windows get it: a control character shows as a box. Only a
// message text may break its lines, and not at its ends; a caption, button or check box text is
// one line.
TEST_F(PackageCatalogueTest, NoTextInAnySectionCarriesAControlCharacter) {
  wchar_t names[4096] = {};
  const DWORD namesLength =
      ::GetPrivateProfileSectionNamesW(names, DWORD(std::size(names)), PackageCatalogue().c_str());
  ASSERT_GT(namesLength, 0u);
  int sections = 0;
  for (const wchar_t* name = names; *name; name += wcslen(name) + 1) {
    const int lcid = _wtoi(name);
    if (lcid == 0) continue;  // not a language section
    ++sections;
    fw::SetCatalogueSection(lcid);
    std::vector<wchar_t> lines(65536);
    ASSERT_LT(::GetPrivateProfileSectionW(name, lines.data(), DWORD(lines.size()), PackageCatalogue().c_str()),
              lines.size() - 2);
    for (const wchar_t* line = lines.data(); *line; line += wcslen(line) + 1) {
      std::wstring key(line, wcscspn(line, L"="));
      key = key.substr(0, key.find_last_not_of(L' ') + 1);
      if (key.empty() || key[0] == L';') continue;
      const std::wstring text = GetCatalogueText(key.c_str());
      const bool message = (key[0] == L'M' || key[0] == L'm');
      for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool innerLineBreak = message && c == L'\n' && i > 0 && i + 1 < text.size();
        EXPECT_TRUE(!control || innerLineBreak) << "section " << lcid << " " << std::string(key.begin(), key.end())
                                                << ": U+" << std::hex << int(c) << " at " << std::dec << i;
      }
    }
  }
  EXPECT_EQ(sections, 11);
}

TEST(CatalogueLookup, MissingFileGivesEmptyTexts) {
  const fw::test::ScopedCatalogueState savedCatalogue;
  fw::g_strInfoIniPath = TempPath(L"fw-no-such-catalogue.ini");
  fw::SetCatalogueSection(1033);
  EXPECT_EQ(GetCatalogueText(L"IDS35"), L"");
}

TEST(CatalogueLookup, LongValuesAreCutAndBlanksDropped) {
  const fw::test::ScopedCatalogueState savedCatalogue;
  const std::wstring path = TempPath(L"fw-catalogue-test.ini");
  const std::wstring longValue(600, L'x');
  WriteUtf16File(path, L"[1033]\r\n;;English - United States\t0409\t1033\r\nLONG = " + longValue +
                           L"\r\nPADDED =   two words   \r\n");
  fw::g_strInfoIniPath = path;
  fw::SetCatalogueSection(1033);
  // Of the 600 characters the first 519 come back and the other 81 are dropped; an overlong value
  // is not treated as a missing one.
  EXPECT_EQ(GetCatalogueText(L"LONG"), std::wstring(519, L'x'));
  // Blanks around the key and at both ends of the value go, while the one between the words stays.
  EXPECT_EQ(GetCatalogueText(L"PADDED"), L"two words");
  EXPECT_EQ(GetCatalogueText(L";;English - United States\t0409\t1033"), L"");  // a comment is no entry
  ::DeleteFileW(path.c_str());
}

TEST(CatalogueLoad, PathsFromTheExecutableFolderAndSectionFromTheSystemLanguage) {
  const fw::test::ScopedCatalogueState savedCatalogue;
  fw::LoadCatalogue();
  const std::wstring folder = fw::GetAppFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_EQ(fw::g_strInfoIniPath, folder + L"Data\\info.ini");
  EXPECT_EQ(fw::g_strLangSection, std::to_wstring(fw::MapLanguageToSection(::GetSystemDefaultLangID())));
  // The model list sits beside the catalogue; discovery knows its path without the catalogue.
  EXPECT_EQ(fw::PackageModelListPath(), folder + L"Data\\Additional.ini");
}

}  // namespace
