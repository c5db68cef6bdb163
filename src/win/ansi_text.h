// 8-bit texts of drivers and devices, which come in the thread's ANSI code page.
#pragma once
#include <string>

namespace fw {

// The wide form of `text` read in the thread's ANSI code page; empty when it cannot be converted.
std::wstring ThreadAnsiToWide(const std::string& text);

}  // namespace fw
