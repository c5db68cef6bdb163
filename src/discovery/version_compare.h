// How two firmware versions compare: the windows' reading, and the unattended run's. Pure code.
#pragma once
#include <optional>
#include <string_view>

namespace fw {

// The leading decimal number of a wide text, as the C library's wide decimal conversion reads
// it (white space, sign, digits, point, exponent); 0 when the text does not start with one.
double LeadingDecimal(std::wstring_view text);

// Both texts read as leading decimal numbers and rounded to single precision; true when the
// installed number is less than or equal to the package number (equal versions count).
bool IsUpdatable(std::wstring_view installed, std::wstring_view package);

// The unattended run's reading: each text's leading version, whole numbers joined by single
// points ("1.10", "0.40 beta" reads as 0.40), compared part by part as whole numbers of any
// length, a missing part counting as 0. Negative when `a` is older, 0 when equal, positive when
// newer ("1.10" is newer than "1.9", "1.2" equals "1.2.0"); nothing when either text does not
// start with a digit.
std::optional<int> CompareVersionParts(std::wstring_view a, std::wstring_view b);

}  // namespace fw
