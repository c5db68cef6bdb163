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

// The one case fold: the upper and lower case letters of ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin block, paired as NTFS pairs them when it compares names
// without case; every other unit (and every unit beyond 16 bits) is itself. The texts compared are
// model names, file names, switches, access keys and drive identifications.
wchar_t UpperUnit(wchar_t unit);
wchar_t LowerUnit(wchar_t unit);
std::wstring LowerText(std::wstring_view text);

// True when `path` begins with a drive's root: an ASCII letter, a colon and a backslash ("C:\...").
bool StartsWithDriveRoot(std::wstring_view path);

}  // namespace fw
