/*
 * Runs find-first searches through the fs layer, either handing entries to a visitor until it
 * stops or judging a folder's presence from the first entry alone, with a FindHandle ending the
 * search on return.
 */
#include "win/folder_entries.h"

#include <cwchar>

#include "win/file_system.h"
#include "win/handles.h"

namespace fw {

std::uint32_t ForEachFolderEntry(const std::wstring& pattern, const FolderEntryVisitor& visit) {
  WIN32_FIND_DATAW entry{};
  FindHandle find;
  if (const auto error = fs::FindFirst(pattern, entry, find)) return error;
  for (;;) {
    const bool dots = std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0;
    if (!dots && !visit(entry)) return 0;
    if (const auto error = fs::FindNext(find.Get(), entry)) return error == ERROR_NO_MORE_FILES ? 0 : error;
  }
}

std::uint32_t LookForFolder(const std::wstring& folder, bool& there) {
  there = false;
  // An empty name would give the pattern `\*.*`, which searches the root of the current drive.
  if (folder.empty()) return 0;
  WIN32_FIND_DATAW entry{};
  FindHandle find;
  const std::uint32_t error = fs::FindFirst(AllEntriesPattern(folder), entry, find);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
      error == ERROR_INVALID_NAME)
    return 0;
  // An empty subfolder still counts, because its listing normally begins with ".", which carries
  // the directory attribute.
  there = !error && (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
  return error;
}

std::wstring AllEntriesPattern(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder + L"*.*";
  return folder + L"\\*.*";
}

}  // namespace fw
