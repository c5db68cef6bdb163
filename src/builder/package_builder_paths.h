// The path rules of the package builder: which model's icon the built file takes, and whether
// the folder it packs holds a package.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The name of the folder that holds the output: "Quorvel KX-310" for
// C:\Out\Quorvel KX-310\Updater.exe; empty when the output has no backslash.
std::wstring GetOutputFolderName(std::wstring_view output);

// "%s\FW\%s\exe.ico": the model's icon in the Data folder.
std::wstring ModelIconPath(std::wstring_view dataFolder, std::wstring_view modelName);

// What keeps a Data folder from being a package the tool can run from, given the names of the
// files directly in it: its model list and its catalogue, named as the tool looks them up
// beside itself (package/package_paths.h) and found without regard to case, as the Windows
// file system finds them. Empty when both are there; otherwise, for example,
// "it holds no model list Additional.ini and no catalogue info.ini".
std::wstring DescribeMissingPackageFiles(const std::vector<std::wstring>& fileNames);

}  // namespace fw
