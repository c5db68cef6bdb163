// Which catalogue section serves a Windows language identifier.
#pragma once
#include <cstdint>

namespace fw {

// Takes a 16-bit language identifier (primary language in the low 10 bits) and returns the LCID of
// the section to use. French (Canada) gets English; Portuguese other than Portugal gets English;
// every Norwegian variant gets Nynorsk; anything unknown gets English.
std::uint16_t MapLanguageToSection(std::uint16_t languageId);

}  // namespace fw
