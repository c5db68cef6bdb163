#include "text/access_key.h"

#include "text/wide_text.h"

namespace fw {

wchar_t AccessKey(std::wstring_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;  // a shown "&"
      continue;
    }
    return LowerText(text.substr(i + 1, 1))[0];
  }
  return 0;
}

}  // namespace fw
