#include "builder/package_builder_paths.h"

#include <algorithm>

#include "package/package_paths.h"
#include "text/wide_text.h"

namespace fw {
namespace {

// The file name the tool opens, from the path it builds beside itself.
std::wstring LeafName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

bool HasFile(const std::vector<std::wstring>& fileNames, const std::wstring& wanted) {
  const std::wstring lower = LowerText(wanted);
  return std::any_of(fileNames.begin(), fileNames.end(),
                     [&](const std::wstring& name) { return LowerText(name) == lower; });
}

}  // namespace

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

std::wstring DescribeMissingPackageFiles(const std::vector<std::wstring>& fileNames) {
  const std::wstring modelList = LeafName(AdditionalIniPath(L""));
  const std::wstring catalogue = LeafName(InfoIniPath(L""));
  std::wstring missing;
  if (!HasFile(fileNames, modelList)) missing = L"no model list " + modelList;
  if (!HasFile(fileNames, catalogue))
    missing += (missing.empty() ? L"no catalogue " : L" and no catalogue ") + catalogue;
  return missing.empty() ? missing : L"it holds " + missing;
}

}  // namespace fw
