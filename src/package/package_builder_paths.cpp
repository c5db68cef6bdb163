#include "package/package_builder_paths.h"

namespace fw {

std::wstring ResolveOutputPath(std::wstring_view executableFolder, std::wstring_view output) {
  std::wstring_view base = executableFolder;
  const std::size_t last = base.rfind(L'\\');
  base = last == std::wstring_view::npos ? base : base.substr(0, last);
  const std::size_t parent = base.rfind(L'\\');
  base = parent == std::wstring_view::npos ? std::wstring_view() : base.substr(0, parent + 1);

  std::wstring resolved;
  for (std::size_t i = 0; i < output.size();) {
    if (output.compare(i, 2, L".\\") == 0) {
      resolved += base;
      i += 2;
    } else {
      resolved += output[i++];
    }
  }
  return resolved;
}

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
