#include "selfextract/extraction_folder_removal.h"

#include <vector>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "selfextract/extraction_folder_rule.h"
#include "win/file_system.h"
#include "win/same_file_name.h"

namespace fw {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kEntryAccess = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL;

// The names of every entry of the folder `folder` holds, "." and ".." left out. Read whole before
// anything is deleted, so that no deletion changes what the listing finds.
std::uint32_t ListEntries(HANDLE folder, std::vector<std::wstring>& names) {
  names.clear();
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));  // aligned as the records need
  for (bool restart = true;; restart = false) {
    const auto error = fs::ReadFolderEntries(folder, restart, buffer.data(), DWORD(buffer.size() * sizeof(buffer[0])));
    if (error == ERROR_NO_MORE_FILES) return 0;
    if (error) return error;
    const auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
    for (DWORD offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(std::move(name));
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

// Opens `name` inside `folder` as itself and proves it: the system's name for what was opened
// must be the folder's own name and this one. (Wine opens a host symbolic link's target, whatever
// the open asks: its name is the target's.)
StepFailure OpenOwnEntry(HANDLE folder, const std::wstring& name, FileHandle& entry, DWORD& attributes) {
  if (const auto error = fs::OpenEntryIn(folder, name, kEntryAccess, kShareAll, entry))
    return StepFailure(L"\"" + name + L"\" could not be opened for its removal", error);
  std::wstring folderName, entryName;
  if (const auto error = fs::ReadHandleName(folder, folderName))
    return StepFailure(L"\"" + name + L"\" could not be examined", error);
  if (const auto error = fs::ReadHandleName(entry.Get(), entryName))
    return StepFailure(L"\"" + name + L"\" could not be examined", error);
  if (!SameFileName(entryName, folderName + L"\\" + name))
    return StepFailure(L"\"" + name + L"\" opened as something else (a link) and is left", ERROR_REPARSE_TAG_MISMATCH);
  if (const auto error = fs::ReadHandleAttributes(entry.Get(), attributes))
    return StepFailure(L"\"" + name + L"\" could not be examined", error);
  return {};
}

StepFailure DeleteOpened(FileHandle& entry, const std::wstring& name) {
  if (const auto error = fs::DeleteThroughHandle(entry.Get()))
    return StepFailure(L"\"" + name + L"\" could not be removed", error);
  entry.Reset();  // the older way deletes at the close
  return {};
}

// Removes the entry already opened as itself: a link as itself, a folder with all it holds.
StepFailure RemoveOpenedEntry(FileHandle& entry, DWORD attributes, const std::wstring& name) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const StepFailure failure = RemoveFolderThroughHandle(entry);
    return failure.Failed() ? failure.Within(L"in \"" + name + L"\": ") : failure;
  }
  return DeleteOpened(entry, name);
}

}  // namespace

StepFailure RemoveFolderThroughHandle(FileHandle& folder) {
  std::vector<std::wstring> names;
  if (const auto error = ListEntries(folder.Get(), names))
    return StepFailure(L"the folder's entries could not be listed", error);
  for (const std::wstring& name : names) {
    FileHandle entry;
    DWORD attributes = 0;
    if (StepFailure failure = OpenOwnEntry(folder.Get(), name, entry, attributes); failure.Failed()) return failure;
    if (StepFailure failure = RemoveOpenedEntry(entry, attributes, name); failure.Failed()) return failure;
  }
  return DeleteOpened(folder, L".");
}

StepFailure RemoveFolderIn(const ExtractionRoot& root, const std::wstring& name) {
  FileHandle entry;
  DWORD attributes = 0;
  if (StepFailure failure = OpenOwnEntry(root.folder.Get(), name, entry, attributes); failure.Failed()) return failure;
  return RemoveOpenedEntry(entry, attributes, name);
}

void RemoveEarlierExtractionFolders(const ExtractionRoot& root, const ExtractionFolderJudge& isTools) {
  std::vector<std::wstring> names;
  if (const auto error = ListEntries(root.folder.Get(), names)) {
    JournalNote(kJournalSourceSelfExtract,
                L"earlier extraction folders were not looked for: the root could not be "
                L"listed (error " +
                    std::to_wstring(error) + L")");
    return;
  }
  for (const std::wstring& name : names) {
    if (!IsExtractionFolderName(name)) continue;
    const std::wstring path = root.strPath + L"\\" + name;
    FileHandle entry;
    DWORD attributes = 0;
    StepFailure failure = OpenOwnEntry(root.folder.Get(), name, entry, attributes);
    // The tool makes folders there, never files (a junction is a folder too, removed as itself).
    if (!failure.Failed() && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!failure.Failed()) {
      LocalMemory descriptor;
      if (const auto error = fs::ReadHandleSecurity(entry.Get(), descriptor))
        failure = StepFailure(L"its security could not be read", error);
      else if (!isTools(descriptor.Get()))
        continue;  // not made by an elevated run of the tool: none of its business
      else
        failure = RemoveOpenedEntry(entry, attributes, name);
    }
    if (failure.Failed())
      JournalNote(kJournalSourceSelfExtract, L"the earlier extraction folder " + path + L" stays (" + failure.strStep +
                                                 L", error " + std::to_wstring(failure.systemError) + L")");
  }
}

}  // namespace fw
