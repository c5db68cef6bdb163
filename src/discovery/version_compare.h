// Whether the package's firmware version may be installed over the scanner's. Pure code.
#pragma once
#include <string_view>

namespace fw {

// The leading decimal number of a wide text, as the C library's wide decimal conversion reads
// it (white space, sign, digits, point, exponent); 0 when the text does not start with one.
double LeadingDecimal(std::wstring_view text);

// Both texts read as leading decimal numbers and rounded to single precision; true when the
// installed number is less than or equal to the package number (equal versions count).
bool IsUpdatable(std::wstring_view installed, std::wstring_view package);

// The same reading of both texts; true when the installed number is not below the package
// number: the scanner already has the package's version (or a newer one).
bool IsNotOlder(std::wstring_view installed, std::wstring_view package);

}  // namespace fw
