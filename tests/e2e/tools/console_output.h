// Lines for the tools' standard output and error, in UTF-8 whatever the code page.
#pragma once

#include <string>

namespace fw_walk {

void PrintLine(const std::wstring& line);
void PrintError(const std::wstring& line);
// "text" with quotes, backslashes and line breaks escaped, for one-line reports.
std::wstring Quoted(const std::wstring& text);

}  // namespace fw_walk
