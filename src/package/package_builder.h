// The package builder: a shipped updater made from this executable and a Data folder.
#pragma once
#include <string>

namespace fw {

// Returns true when the output executable was written.
bool BuildPackageExecutable(const std::wstring& sourceExecutable, const std::wstring& dataFolder,
                            const std::wstring& outputExecutable);

}  // namespace fw
