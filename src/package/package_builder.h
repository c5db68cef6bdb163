// The package builder: a shipped updater made from this executable and a Data folder.
#pragma once
#include <string>

namespace fw {

struct PackageBuildResult {
  int nResult = 0;              // 1 when an archive was made (whatever came after), else 0
  bool bOutputWritten = false;  // the output holds the executable followed by the archive
};

// Deletes the output, packs `dataFolder` into a temporary archive ("Zip File Failed!" in a
// message box when the packing fails), writes the output as the bytes of `sourceExecutable`
// followed by the archive's (under a temporary name beside it, moved into place when complete),
// deletes the archive, and gives the output the icon "<dataFolder>\FW\<output's folder
// name>\exe.ico" when that icon and the output exist. No archive: result 0 and nothing else.
PackageBuildResult BuildPackageExecutable(const std::wstring& sourceExecutable, const std::wstring& dataFolder,
                                          const std::wstring& outputExecutable);

}  // namespace fw
