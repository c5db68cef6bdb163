// What "/?" and "--version" tell. Pure: the same words on a console and in a message box.
#pragma once
#include <string>

namespace fw {

// The command lines the tool understands and the exit codes of its unattended modes.
std::wstring UsageText();
// "Quorvel Firmware Tool 1.0.0" (base/product_version.h).
std::wstring VersionText();

}  // namespace fw
