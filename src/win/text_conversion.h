// The one place where wide text meets 8-bit text: drivers and devices speak the thread's ANSI
// code page, archive entry names UTF-8 (or the DOS code page of older archivers), the journal UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The wide form of `text` in `codePage`; characters that do not convert become the code page's
// replacement. Empty when nothing converts.
std::wstring CodePageToWide(unsigned codePage, std::string_view text);
// The wide form of `text` only when every byte sequence is valid in `codePage`.
std::optional<std::wstring> StrictCodePageToWide(unsigned codePage, std::string_view text);
// `text` in `codePage`; characters it lacks become its default character.
std::string WideToCodePage(unsigned codePage, std::wstring_view text);

// 8-bit texts of drivers and devices, and device paths handed to the ANSI file functions.
std::wstring ThreadAnsiToWide(const std::string& text);
std::string WideToThreadAnsi(const std::wstring& text);

std::string WideToUtf8(std::wstring_view text);

}  // namespace fw
