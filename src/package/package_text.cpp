#include "package/package_text.h"

#include "text/wide_text.h"

namespace fw {

ModelItem ParseModelItem(std::wstring_view value) {
  const std::size_t comma = value.find(L',');
  if (comma == std::wstring_view::npos) return {L"", TrimWide(value)};
  return {TrimWide(value.substr(0, comma)), TrimWide(value.substr(comma + 1))};
}

PackageVersionText ParseVersionText(std::string_view content) {
  PackageVersionText result;
  std::string* lines[] = {&result.strFirmware, &result.strWifi};
  std::size_t start = 0;
  for (std::string* line : lines) {
    if (start >= content.size()) break;
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    *line = TrimNarrow(content.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

}  // namespace fw
