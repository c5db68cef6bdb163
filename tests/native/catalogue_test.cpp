/*
 * Checks two conversions: a system language number to a section number, with 1033 for values that
 * match nothing, and a stored backslash and n to a single line feed.
 */
#include "catalogue/catalogue_text.h"
#include "catalogue/language_map.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageMap, SystemLanguageToSection) {
  struct Case {
    std::uint16_t language, section;
  };
  // 3084 and 1036 share the primary language 12 in their low ten bits yet differ in section, so
  // the primary language alone cannot decide; the full value matters.
  const Case cases[] = {
      {3084, 1033},                              // French (Canada) -> English
      {1036, 1036}, {2060, 1036}, {4108, 1036},  // French elsewhere
      {1046, 1033}, {2070, 2070},                // Portuguese: Brazil -> English, Portugal
      {1044, 2068}, {2068, 2068},                // Norwegian variants -> Nynorsk
      {1042, 1033}, {2052, 1033}, {1033, 1033}, {2057, 1033}, {1030, 1030},   {1031, 1031}, {3079, 1031},
      {3082, 3082}, {1034, 3082}, {2058, 3082}, {1040, 1040}, {2064, 1040},   {1041, 1041}, {1043, 1043},
      {2067, 1043}, {1053, 1053}, {2077, 1053}, {0, 1033},    {0xFFFF, 1033},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::MapLanguageToSection(c.language), c.section) << c.language;
}

TEST(CatalogueText, BackslashNBecomesLineFeed) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* shown;
  };
  // A lone final backslash has nothing to pair with and must come through unchanged.
  const Case cases[] = {
      {L"a\\nb", L"a\nb"},
      {L"Bekr\u00e6ftet\\n", L"Bekr\u00e6ftet\n"},
      {L"\\\\n", L"\\\n"},  // left to right: the first backslash stays
      {L"\\", L"\\"},
      {L"x\\N\\t", L"x\\N\\t"},  // no other escape
      {L"displays \"\"0\"\".", L"displays \"\"0\"\"."},
      {L"\\n\\n", L"\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ExpandLineBreaks(c.stored), c.shown) << c.stored;
}

}  // namespace
