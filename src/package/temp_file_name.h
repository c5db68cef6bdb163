#pragma once
#include <string>

namespace fw {

// `text` with its environment references (such as %temp%) expanded into at most MAX_PATH
// characters. Empty, with the last error set, when the expansion fails, does not fit (a path cut
// short would be another path), or gives no full path (drive and root, or \\server): an
// undefined variable stays as it was written, and a relative path would land in the current
// folder.
std::wstring ExpandFullPath(const wchar_t* text);

// A fresh path "%temp%\ZAA_" plus the local time to the millisecond (ZAA_20141202101232045, no
// extension); any file of that name is deleted first. Empty, with the last error set, when
// %temp% does not expand to a full path or the name would be too long.
std::wstring MakeTempFileName();

}  // namespace fw
