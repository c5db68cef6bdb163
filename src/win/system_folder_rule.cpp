#include "win/system_folder_rule.h"

#include "text/wide_text.h"

namespace fw {
namespace {

// The value with the variables it may name replaced; false when it names another.
bool ReplaceSystemVariables(std::wstring_view value, std::wstring_view windowsFolder, std::wstring& out) {
  out.clear();
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t open = value.find(L'%', at);
    if (open == std::wstring_view::npos) {
      out.append(value.substr(at));
      break;
    }
    const std::size_t close = value.find(L'%', open + 1);
    if (close == std::wstring_view::npos) return false;
    out.append(value.substr(at, open - at));
    const std::wstring name = LowerText(value.substr(open + 1, close - open - 1));
    if (name == L"systemdrive")
      out.append(windowsFolder.substr(0, 2));
    else if (name == L"systemroot" || name == L"windir")
      out.append(windowsFolder);
    else
      return false;
    at = close + 1;
  }
  return true;
}

}  // namespace

std::wstring ProgramDataFromProfileList(std::wstring_view value, std::wstring_view windowsFolder) {
  if (!StartsWithDriveRoot(windowsFolder)) return L"";
  while (windowsFolder.size() > 3 && windowsFolder.back() == L'\\') windowsFolder.remove_suffix(1);
  std::wstring folder;
  if (!ReplaceSystemVariables(TrimWide(value), windowsFolder, folder) || !StartsWithDriveRoot(folder))
    folder = std::wstring(windowsFolder.substr(0, 2)) + L"\\ProgramData";
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

}  // namespace fw
