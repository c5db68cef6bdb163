#include "package/package_paths.h"

namespace fw {
namespace {

std::wstring ModelPath(std::wstring_view appFolder, std::wstring_view model, std::wstring_view tail) {
  std::wstring path(appFolder);
  path += L"Data\\FW\\";
  path += model;
  path += L'\\';
  path += tail;
  return path;
}

}  // namespace

std::wstring FolderOfModulePath(std::wstring_view modulePath) {
  const std::size_t slash = modulePath.rfind(L'\\');
  if (slash == std::wstring_view::npos) return L"";
  return std::wstring(modulePath.substr(0, slash + 1));
}

std::wstring AdditionalIniPath(std::wstring_view appFolder) {
  return std::wstring(appFolder) + L"Data\\Additional.ini";
}
std::wstring InfoIniPath(std::wstring_view appFolder) { return std::wstring(appFolder) + L"Data\\info.ini"; }
std::wstring VersionFilePath(std::wstring_view appFolder, std::wstring_view model) {
  return ModelPath(appFolder, model, L"ver.txt");
}
std::wstring ModelFilesPattern(std::wstring_view appFolder, std::wstring_view model) {
  return ModelPath(appFolder, model, L"*.*");
}
std::wstring FirmwareImagePattern(std::wstring_view appFolder, std::wstring_view model) {
  return ModelPath(appFolder, model, L"*.bin");
}

}  // namespace fw
