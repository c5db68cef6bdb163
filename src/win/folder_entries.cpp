#include "win/folder_entries.h"

#include "win/handles.h"

namespace fw {

bool ForEachFolderEntry(const std::wstring& pattern, const FolderEntryVisitor& visit) {
  WIN32_FIND_DATAW entry{};
  FindHandle find(::FindFirstFileW(pattern.c_str(), &entry));
  if (!find) return false;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    if (!visit(entry)) break;
  } while (::FindNextFileW(find.Get(), &entry));
  return true;
}

std::wstring AllEntriesPattern(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder + L"*.*";
  return folder + L"\\*.*";
}

}  // namespace fw
