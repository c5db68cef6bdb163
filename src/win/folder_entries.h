// The one folder enumerator: every walk over a folder's entries goes through it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace fw {

// Returns false to stop the walk.
using FolderEntryVisitor = std::function<bool(const WIN32_FIND_DATAW& entry)>;

// Lists what a find-first search for `pattern` finds, "." and ".." left out, until `visit`
// returns false. False when the search could not start (nothing matches, or the folder cannot
// be read); GetLastError is then what the search set.
bool ForEachFolderEntry(const std::wstring& pattern, const FolderEntryVisitor& visit);

// The pattern of every entry of `folder`: one backslash between, whatever the folder ends with.
std::wstring AllEntriesPattern(const std::wstring& folder);

}  // namespace fw
