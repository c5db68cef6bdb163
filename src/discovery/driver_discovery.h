// The scanner driver libraries under the driver folder, qualified by their version resource.
#pragma once
#include <string>

namespace fw {

// The kind every scanner entry carries, and the SpecialBuild text (lower-cased) by which a
// driver library qualifies.
inline constexpr const wchar_t* kStorageKind = L"storage";

// Walks `folder` (no trailing backslash) and its subfolders, subfolders where the listing
// meets them, and appends one driver entry per library whose name ends in ".dll" (any case),
// whose ProductName is not empty and whose SpecialBuild, lower-cased, is "storage". An entry
// that is a reparse point (a junction, a symbolic link to a folder or to a file) is passed over.
// A folder that is not there adds nothing; one that cannot be listed, or whose listing breaks off,
// leaves a journal line with the listing's error, and the walk goes on with the others.
void FindDriverLibraries(const std::wstring& folder);

}  // namespace fw
