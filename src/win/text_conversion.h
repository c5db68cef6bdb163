// The one place where wide text meets a Windows code page: drivers and devices speak the
// thread's ANSI code page, older archivers wrote entry names in the DOS code page, the C runtime's
// messages come in the ANSI code page. UTF-8 is no code page here: it is converted by the pure
// code of text/utf_text.h, the same in every build.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// The wide form of `text` in `codePage`; characters that do not convert become the code page's
// replacement. Empty when nothing converts.
std::wstring CodePageToWide(unsigned codePage, std::string_view text);
// `text` in `codePage`; characters it lacks become its default character.
std::string WideToCodePage(unsigned codePage, std::wstring_view text);

// 8-bit texts of drivers and devices, and device paths handed to the ANSI file functions.
std::wstring ThreadAnsiToWide(const std::string& text);
std::string WideToThreadAnsi(const std::wstring& text);

}  // namespace fw
