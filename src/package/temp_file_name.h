#pragma once
#include <string>

namespace fw {

// A fresh path "%temp%\ZAA_" plus the local time to the millisecond (ZAA_20141202101232045, no
// extension); any file of that name is deleted first. Empty, with the last error set, when
// %temp% does not expand to a full path, the name would be too long, or a file of that name
// cannot be deleted.
std::wstring MakeTempFileName();

}  // namespace fw
