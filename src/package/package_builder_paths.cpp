#include "package/package_builder_paths.h"

namespace fw {

std::wstring GetOutputFolderName(std::wstring_view output) {
  const std::size_t last = output.rfind(L'\\');
  if (last == std::wstring_view::npos) return L"";
  const std::wstring_view folder = output.substr(0, last);
  const std::size_t before = folder.rfind(L'\\');
  return std::wstring(before == std::wstring_view::npos ? folder : folder.substr(before + 1));
}

std::wstring ModelIconPath(std::wstring_view dataFolder, std::wstring_view modelName) {
  std::wstring path(dataFolder);
  path += L"\\FW\\";
  path += modelName;
  path += L"\\exe.ico";
  return path;
}

}  // namespace fw
