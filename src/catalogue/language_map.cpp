#include "catalogue/language_map.h"

namespace fw {

std::uint16_t MapLanguageToSection(std::uint16_t languageId) {
  constexpr std::uint16_t kEnglish = 1033;
  if (languageId == 3084) return kEnglish;  // French (Canada)
  if (languageId == 2070) return 2070;      // Portuguese (Portugal)

  struct PrimaryToSection {
    std::uint16_t primary, section;
  };
  static constexpr PrimaryToSection kTable[] = {
      {6, 1030}, {7, 1031}, {10, 3082}, {12, 1036}, {16, 1040}, {17, 1041}, {19, 1043}, {20, 2068}, {29, 1053},
  };
  const std::uint16_t primary = languageId & 0x3FF;
  for (const auto& row : kTable)
    if (row.primary == primary) return row.section;
  return kEnglish;
}

}  // namespace fw
