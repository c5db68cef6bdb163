// What deleting a folder tree does with each entry it finds. Links (junctions, symbolic links,
// any reparse point) are removed themselves and never entered: what they point to may lie
// outside the tree and is not ours to delete.
#pragma once
#include <cstdint>
#include <string_view>

namespace fw {

// The attribute bits the rule reads (the values of the Windows file attributes).
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;

enum class TreeEntryAction {
  kSkip,              // "." and ".."
  kDeleteSubtree,     // a real folder: empty it, then remove it
  kRemoveLinkFolder,  // a junction or folder link: remove the link alone, never enter it
  kRemoveLinkFile,    // a file link: remove the link alone, leave its target's attributes alone
  kDeleteFile,        // a file: clear its attributes (read-only and the like), then delete it
};

TreeEntryAction DecideTreeEntry(std::wstring_view name, std::uint32_t attributes);

}  // namespace fw
