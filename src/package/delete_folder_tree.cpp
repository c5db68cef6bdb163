#include "package/delete_folder_tree.h"

#include <windows.h>

#include "package/folder_tree_rule.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/handles.h"

namespace fw {
namespace {

// Deletes a junction or symbolic link itself, through a handle opened on the reparse point. The
// handle is used only when it reports the reparse point, that is when the system opened the
// link and not what it points to: Wine 8 opens the target of a host symbolic link even then,
// and deleting through such a handle (or with RemoveDirectoryW on the link's path) would remove
// the target folder once it is empty. Such a link stays.
StepFailure RemoveLinkItself(const std::wstring& path) {
  FileHandle link;
  if (const auto error =
          fs::OpenFile(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, link))
    return StepFailure(L"opening the link " + path, error);
  DWORD attributes = 0;
  if (const auto error = fs::ReadHandleAttributes(link.Get(), attributes))
    return StepFailure(L"reading the link " + path, error);
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return StepFailure(L"removing the link " + path + L" without touching its target", ERROR_NOT_A_REPARSE_POINT);
  if (const auto error = fs::DeleteOnClose(link.Get())) return StepFailure(L"removing the link " + path, error);
  if (const auto error = fs::CloseFile(link)) return StepFailure(L"removing the link " + path, error);
  return {};
}

StepFailure DeleteOneFile(const std::wstring& path) {
  if (const auto error = fs::SetAttributes(path, FILE_ATTRIBUTE_NORMAL))
    return StepFailure(L"clearing the attributes of " + path, error);
  if (const auto error = fs::RemoveFile(path)) return StepFailure(L"deleting " + path, error);
  return {};
}

}  // namespace

StepFailure DeleteFolderTree(const std::wstring& folder) {
  if (folder.empty()) return StepFailure(L"deleting a folder without a name", ERROR_INVALID_NAME);
  // A folder that is itself a link is not emptied: what it shows belongs elsewhere.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(folder, data)) return StepFailure(L"looking at " + folder, error);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLinkItself(folder);
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepFailure(L"deleting " + folder + L", which is a file", ERROR_DIRECTORY);

  StepFailure first;
  const std::uint32_t listing =
      ForEachFolderEntry(AllEntriesPattern(folder), [&folder, &first](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder + L'\\' + entry.cFileName;
        StepFailure failure;
        switch (DecideTreeEntry(entry.cFileName, entry.dwFileAttributes)) {
          case TreeEntryAction::kSkip:
            break;
          case TreeEntryAction::kDeleteSubtree:
            failure = DeleteFolderTree(path);
            break;
          case TreeEntryAction::kRemoveLinkFolder:
          case TreeEntryAction::kRemoveLinkFile:
            failure = RemoveLinkItself(path);
            break;
          case TreeEntryAction::kDeleteFile:
            failure = DeleteOneFile(path);
            break;
        }
        if (failure.Failed() && !first.Failed()) first = std::move(failure);
        return true;  // the rest goes all the same
      });
  // A listing cut short left entries behind: its own error says why, not the folder's removal.
  if (listing && !first.Failed()) first = StepFailure(L"listing " + folder, listing);
  const std::uint32_t error = fs::RemoveFolder(folder);
  if (first.Failed()) return first;
  if (error) return StepFailure(L"removing the folder " + folder, error);
  return {};
}

}  // namespace fw
