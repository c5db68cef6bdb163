// The access keys of every window are unique in each of the eleven sections of the catalogue:
// the windows' texts as they show them (the catalogue's, else the template's).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue_state.h"
#include "test_paths.h"
#include "text/access_key.h"

namespace {

struct WindowTexts {
  const char* window;
  // Each control's catalogue key, or null for a text the window always shows from its template.
  std::vector<std::pair<const wchar_t*, const wchar_t*>> controls;  // {key, template text}
};

const WindowTexts kWindows[] = {
    {"language window", {{L"IDS6", L"OK"}, {nullptr, L"Cancel"}}},
    {"message window", {{L"IDS6", L"OK"}, {L"IDS7", L"Cancel"}, {L"IDS36", L"Confirmed"}}},
    {"device list window", {{L"IDS2", L"Quit"}, {L"IDS3", L"Refresh"}, {L"IDS4", L"Update FW"}, {nullptr, L"Cancel"}}},
    {"main window", {{L"IDS2", L"QUIT"}, {L"IDS4", L"Update FW"}, {nullptr, L"Cancel"}}},
};

constexpr std::uint16_t kSections[] = {1033, 1041, 1036, 1031, 1040, 3082, 1043, 2070, 2068, 1053, 1030};

TEST(AccessKeys, AreUniqueInEveryWindowInEveryLanguage) {
  const fw::test::ScopedCatalogueState saved;
  fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
  for (std::uint16_t section : kSections) {
    fw::SetCatalogueSection(section);
    EXPECT_FALSE(fw::GetCatalogueText(L"IDS6").empty()) << section;  // the section is there
    for (const WindowTexts& window : kWindows) {
      std::map<wchar_t, std::wstring> seen;
      for (const auto& [key, templateText] : window.controls) {
        std::wstring text = key ? fw::GetCatalogueText(key) : L"";
        if (text.empty()) text = templateText;
        const wchar_t access = fw::AccessKey(text);
        if (access == 0) continue;
        const auto [where, added] = seen.emplace(access, text);
        EXPECT_TRUE(added) << window.window << " in " << section << ": " << ::testing::PrintToString(text)
                           << " repeats the key of " << ::testing::PrintToString(where->second);
      }
    }
  }
}

}  // namespace
