// The tool's one UTF-8 converter: UTF-8, UTF-16 and the platform's wide text, converted by the
// same code in every build (the Windows code pages go through win/text_conversion.h), and the
// order of names in an NTFS folder listing. Pure.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The UTF-16 code units of well-formed UTF-8; nothing for anything else (overlong forms,
// surrogates, bytes that are no UTF-8).
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);

// Wide text (UTF-16 where wchar_t has 16 bits, UTF-32 elsewhere) from UTF-8 and back. A byte or
// unit that cannot be converted becomes U+FFFD, so that nothing is lost around it: a journal line,
// a report field or a message keeps the rest of its text (as Windows' own conversion does).
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Whether `a` comes before `b` in a folder listing of NTFS: unit by unit, upper-cased by the
// tool's one case fold (text/wide_text.h), compared
// as unsigned numbers; names equal but for case then in plain unit order, so that the order is
// total (a Linux folder can hold both).
bool NameComesBefore(std::u16string_view a, std::u16string_view b);

}  // namespace fw
