// Parsing rules of the package's text files: the model list's "item" values and "ver.txt".
#pragma once
#include <string>
#include <string_view>

namespace fw {

struct ModelItem {
  std::wstring strCompany;
  std::wstring strModel;
};

// "company, model": split at the first comma, both parts trimmed of wide white space.
// Without a comma the company is empty and the whole trimmed value is the model.
ModelItem ParseModelItem(std::wstring_view value);

struct PackageVersionText {
  std::string strFirmware;  // first line
  std::string strWifi;      // second line, empty when absent
};

// "ver.txt": lines end at a line feed; each line is trimmed of white space (so a CR before the
// line feed goes too); lines after the second are ignored; no final line end is needed.
PackageVersionText ParseVersionText(std::string_view content);

}  // namespace fw
