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

std::wstring AllEntriesPattern(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder + L"*.*";
  return folder + L"\\*.*";
}

}  // namespace fw
