// The path rules of the package builder: where it looks for the built file when it patches the
// icon, and which model's icon it takes.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// The output path the icon step uses: every ".\" of `output` replaced by the parent of the
// executable's folder (`executableFolder` ends in a backslash), with its trailing backslash, or
// by nothing when that folder has no parent. So ".\Updater.exe" is looked for beside the tool's
// own folder, not in the current one.
std::wstring ResolveOutputPath(std::wstring_view executableFolder, std::wstring_view output);

// The name of the folder that holds the output: "Quorvel KX-310" for
// C:\Out\Quorvel KX-310\Updater.exe; empty when the output has no backslash.
std::wstring GetOutputFolderName(std::wstring_view output);

// "%s\FW\%s\exe.ico": the model's icon in the Data folder.
std::wstring ModelIconPath(std::wstring_view dataFolder, std::wstring_view modelName);

}  // namespace fw
