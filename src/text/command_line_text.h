// Command lines the tool builds for the programs it starts. Pure.
#pragma once
#include <string>
#include <vector>

namespace fw {

// `argument` as CommandLineToArgvW and the C runtime read it back unchanged: quoted when it is
// empty or holds a blank, a tab or a quote; backslashes doubled where a quote follows them.
std::wstring QuoteCommandArgument(const std::wstring& argument);
// The quoted arguments joined by single blanks.
std::wstring JoinCommandArguments(const std::vector<std::wstring>& arguments);

}  // namespace fw
