// The access key of a control's text: the character after a single "&" ("&&" shows one "&"),
// in the tool's one case fold (text/wide_text.h), so "&R" and "&r" are the same key. Pure code.
#pragma once
#include <string_view>

namespace fw {

// 0 when the text has no access key.
wchar_t AccessKey(std::wstring_view text);

}  // namespace fw
