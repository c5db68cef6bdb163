#include "package/delete_folder_tree.h"

#include <windows.h>

#include "package/folder_tree_rule.h"
#include "win/handles.h"

namespace fw {

bool DeleteFolderTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  {
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileW((folder + L"\\*.*").c_str(), &data));
    if (find) {
      do {
        const std::wstring path = folder + L'\\' + data.cFileName;
        switch (DecideTreeEntry(data.cFileName, data.dwFileAttributes)) {
          case TreeEntryAction::kSkip:
            break;
          case TreeEntryAction::kDeleteSubtree:
            DeleteFolderTree(path);
            break;
          case TreeEntryAction::kRemoveLinkFolder:
            // Removing a junction or folder link removes the link; its target stays. Wine shows a
            // host symbolic link to a folder this way but removes it only as a file.
            if (!::RemoveDirectoryW(path.c_str())) ::DeleteFileW(path.c_str());
            break;
          case TreeEntryAction::kRemoveLinkFile:
            ::DeleteFileW(path.c_str());
            break;
          case TreeEntryAction::kDeleteFile:
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
            break;
        }
      } while (::FindNextFileW(find.Get(), &data));
    }
  }
  return ::RemoveDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace fw
