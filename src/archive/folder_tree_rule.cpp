/*
 * Picks an entry's action from its name and two attribute bits alone, without touching the disk.
 */
#include "archive/folder_tree_rule.h"

namespace fw {

TreeEntryAction DecideTreeEntry(std::wstring_view name, std::uint32_t attributes) {
  if (name == L"." || name == L"..") return TreeEntryAction::kSkip;
  const bool folder = (attributes & kAttributeDirectory) != 0;
  const bool link = (attributes & kAttributeReparsePoint) != 0;
  // 0x410 has both bits set: the link decides, so the folder is not emptied.
  if (folder) return link ? TreeEntryAction::kRemoveLinkFolder : TreeEntryAction::kDeleteSubtree;
  return link ? TreeEntryAction::kRemoveLinkFile : TreeEntryAction::kDeleteFile;
}

}  // namespace fw
