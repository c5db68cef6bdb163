#include "catalogue/catalogue_text.h"

namespace fw {

std::wstring ExpandLineBreaks(std::wstring_view stored) {
  std::wstring text;
  text.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == L'\\' && i + 1 < stored.size() && stored[i + 1] == L'n') {
      text += L'\n';
      ++i;
    } else {
      text += stored[i];
    }
  }
  return text;
}

}  // namespace fw
