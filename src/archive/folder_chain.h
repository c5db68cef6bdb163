// Folder tests and creation used by the archive operations.
#pragma once
#include <string>

namespace fw {

// True when a search for path\*.* finds an entry whose attributes carry the directory or the
// archive bit. For an ordinary folder that first entry is "."; for a drive's root it is its
// first file or folder, so an empty root counts as missing.
bool FolderExists(const std::wstring& path);

// Creates every prefix of the path ending at a backslash, shortest first, whether the earlier
// ones succeeded or not. Returns whether the last creation succeeded: false when the last
// folder already existed, with the last error set to that creation's error.
bool CreateFolderChain(const std::wstring& path);

}  // namespace fw
