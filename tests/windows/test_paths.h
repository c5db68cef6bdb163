// Where the Windows tests find the program under test and the sample package (CTest sets both).
#pragma once
#include <string>

#include "dialog_driver.h"

namespace fw::test {

inline std::wstring FwExePath() { return EnvironmentValue(L"FW_EXE"); }
// The sample firmware package's Data folder in the source tree.
inline std::wstring SampleDataFolder() { return EnvironmentValue(L"FW_SOURCE_DIR") + L"\\data\\Data"; }

}  // namespace fw::test
