// Whether two names are one file's name, as the file system compares them: without case by the
// system's own case table. The tool's text fold (text/wide_text.h) knows fewer letters, and a
// check that must agree with the file system (a reserved name, a name proved to be itself) may
// not take two names for different ones that the volume takes for the same.
#pragma once
#include <string_view>

namespace fw {

bool SameFileName(std::wstring_view a, std::wstring_view b);

}  // namespace fw
