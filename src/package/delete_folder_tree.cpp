#include "package/delete_folder_tree.h"

#include <windows.h>

#include "package/folder_tree_rule.h"
#include "win/folder_entries.h"
#include "win/handles.h"

namespace fw {
namespace {

// Deletes a junction or symbolic link itself, through a handle opened on the reparse point. The
// handle is used only when it reports the reparse point, that is when the system opened the
// link and not what it points to: Wine 8 opens the target of a host symbolic link even then,
// and deleting through such a handle (or with RemoveDirectoryW on the link's path) would remove
// the target folder once it is empty. Such a link stays.
bool RemoveLinkItself(const std::wstring& path) {
  FileHandle link(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof(tag))) return false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_DISPOSITION_INFO dispose{TRUE};
  return ::SetFileInformationByHandle(link.Get(), FileDispositionInfo, &dispose, sizeof(dispose)) != FALSE;
}

}  // namespace

bool DeleteFolderTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  // A folder that is itself a link is not emptied: what it shows belongs elsewhere.
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveLinkItself(folder);
  ForEachFolderEntry(AllEntriesPattern(folder), [&folder](const WIN32_FIND_DATAW& entry) {
    const std::wstring path = folder + L'\\' + entry.cFileName;
    switch (DecideTreeEntry(entry.cFileName, entry.dwFileAttributes)) {
      case TreeEntryAction::kSkip:
        break;
      case TreeEntryAction::kDeleteSubtree:
        DeleteFolderTree(path);
        break;
      case TreeEntryAction::kRemoveLinkFolder:
      case TreeEntryAction::kRemoveLinkFile:
        RemoveLinkItself(path);
        break;
      case TreeEntryAction::kDeleteFile:
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
        break;
    }
    return true;  // failures are passed over
  });
  return ::RemoveDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace fw
