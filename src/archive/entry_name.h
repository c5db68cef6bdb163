// Entry names of the package archive: how a packed file's path becomes an entry name, and which
// entry names may be unpacked and where they land below the destination folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The entry name of `fullPath` when packing the folder `rootPath` (no trailing backslash), whose
// last component is `rootName`: the root's name followed by the part of the path below the root,
// with forward slashes. C:\pkg\Data\FW\ver.txt packed from C:\pkg\Data gives Data/FW/ver.txt.
std::wstring MakeEntryName(std::wstring_view fullPath, std::wstring_view rootPath, std::wstring_view rootName);

// Where an entry lands below the destination folder.
struct EntryTarget {
  std::string relativePath;  // UTF-8 components joined by backslashes; never empty
  bool isFolder = false;     // the name ended in a separator
};

// Entries are refused, never rewritten: a name that is absolute ("/x", "\x", "\\server\x"),
// carries a drive or stream (any ':'), climbs with "..", or holds a component that Windows
// would turn into ".." or a device (only dots and blanks, CON, NUL, COM1, LPT¹ and the like), or a
// control character, gives nothing, and nothing of that entry is written. Both slash kinds
// separate components; empty and "." components are dropped. A name with no component left
// (such as "./") is refused too.
std::optional<EntryTarget> ConfineEntryName(std::string_view name);

}  // namespace fw
