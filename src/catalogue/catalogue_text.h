// How a stored catalogue value becomes the text that is shown.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// Every backslash + 'n' pair becomes one line feed, scanning left to right without overlap.
// Nothing else is touched: quotation marks and other backslashes stay.
std::wstring ExpandLineBreaks(std::wstring_view stored);

}  // namespace fw
