#pragma once
#include <string>

namespace fw {

// A fresh path "%temp%\ZAA_" plus the local time to the millisecond (ZAA_20141202101232045, no
// extension); any file of that name is deleted first.
std::wstring MakeTempFileName();

}  // namespace fw
