// Entry names of the package archive: which entry names may be unpacked and where they land below
// the destination folder. (How a packed file's path becomes an entry name is PackTree's,
// archive/tree_packer.h.)
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fw {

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
