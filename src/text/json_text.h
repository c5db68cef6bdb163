// JSON texts for the files the tool writes for other programs (the inventory report). Pure.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// `utf8` as a JSON string, quotes included: the quote, the backslash and every control
// character escaped, everything else (UTF-8 sequences included) as it is.
std::string JsonString(std::string_view utf8);

}  // namespace fw
