// The tool's text helpers: white space, trimming and the one case fold. Pure: used by the
// package rules, discovery and the windows alike.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// The Unicode white space set, as the Windows C runtime's wide test classifies it.
bool IsWideSpace(wchar_t c);
std::wstring TrimWide(std::wstring_view text);
// Trims the C locale's white space (space, tab, CR, LF, VT, FF).
std::string TrimNarrow(std::string_view text);

// Lower case as the tool compares names: ASCII and Latin-1 letters (the texts it compares are
// model names, file names and drive identifications).
std::wstring LowerText(std::wstring_view text);

}  // namespace fw
