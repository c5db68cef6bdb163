// The path rules of the package builder: which model's icon the built file takes.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// The name of the folder that holds the output: "Quorvel KX-310" for
// C:\Out\Quorvel KX-310\Updater.exe; empty when the output has no backslash.
std::wstring GetOutputFolderName(std::wstring_view output);

// "%s\FW\%s\exe.ico": the model's icon in the Data folder.
std::wstring ModelIconPath(std::wstring_view dataFolder, std::wstring_view modelName);

}  // namespace fw
