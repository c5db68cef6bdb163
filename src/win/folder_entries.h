// The one folder enumerator: every walk over a folder's entries goes through it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

// Returns false to stop the walk.
using FolderEntryVisitor = std::function<bool(const WIN32_FIND_DATAW& entry)>;

// Lists what a find-first search for `pattern` finds, "." and ".." left out, until `visit`
// returns false. Returns 0 when the walk reached the end or `visit` stopped it; otherwise the
// system error of the search: the one it could not start with (ERROR_FILE_NOT_FOUND: nothing
// matches; ERROR_PATH_NOT_FOUND: no such folder), or the one that cut it short, after some
// entries were visited (a damaged folder must not look like a shorter one).
std::uint32_t ForEachFolderEntry(const std::wstring& pattern, const FolderEntryVisitor& visit);

// The pattern of every entry of `folder`: one backslash between, whatever the folder ends with.
std::wstring AllEntriesPattern(const std::wstring& folder);

}  // namespace fw
