#include "win/file_system_folder_walk.h"

#include <vector>

#include "text/wide_text.h"
#include "win/file_system.h"

namespace fw {
namespace {

// The folders on the way are only walked through (and asked for their entries).
constexpr DWORD kWalkAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct WalkPath {
  std::wstring nativeRoot;  // "\??\C:\", "\??\UNC\server\share\"
  std::wstring shownRoot;   // as the path spells it, with its final backslash
  std::vector<std::wstring> components;
};

bool IsDriveRoot(const std::wstring& text) { return StartsWithDriveRoot(text); }

// "server\share\rest" into the root of the share and the rest.
bool SplitShare(const std::wstring& text, std::wstring& share, std::wstring& rest) {
  const std::size_t server = text.find(L'\\');
  if (server == 0 || server == std::wstring::npos) return false;
  const std::size_t end = text.find(L'\\', server + 1);
  share = text.substr(0, end);
  if (share.size() == server + 1) return false;
  rest = end == std::wstring::npos ? L"" : text.substr(end + 1);
  return true;
}

// The root and components of a full path; false for any other form (a relative path, a device
// path "\\.\", a volume name) or a component that is empty, "." or "..".
bool SplitWalkPath(const std::wstring& path, WalkPath& walk) {
  std::wstring rest;
  std::wstring share;
  if (IsDriveRoot(path)) {
    walk.shownRoot = path.substr(0, 3);
    walk.nativeRoot = L"\\??\\" + walk.shownRoot;
    rest = path.substr(3);
  } else if (path.rfind(L"\\\\?\\", 0) == 0 && IsDriveRoot(path.substr(4))) {
    walk.shownRoot = path.substr(0, 7);
    walk.nativeRoot = L"\\??\\" + path.substr(4, 3);
    rest = path.substr(7);
  } else if (path.rfind(L"\\\\?\\UNC\\", 0) == 0 && SplitShare(path.substr(8), share, rest)) {
    walk.shownRoot = path.substr(0, 8) + share + L"\\";
    walk.nativeRoot = L"\\??\\UNC\\" + share + L"\\";
  } else if (path.rfind(L"\\\\", 0) == 0 && path.size() > 2 && path[2] != L'?' && path[2] != L'.' &&
             SplitShare(path.substr(2), share, rest)) {
    walk.shownRoot = L"\\\\" + share + L"\\";
    walk.nativeRoot = L"\\??\\UNC\\" + share + L"\\";
  } else {
    return false;
  }
  if (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  for (std::size_t start = 0; !rest.empty();) {
    const std::size_t end = rest.find(L'\\', start);
    const std::wstring name = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (name.empty() || name == L"." || name == L"..") return false;
    walk.components.push_back(name);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return true;
}

StepFailure ThroughLink(const std::wstring& link) {
  return StepFailure(L"the path goes through " + link + L", a link or junction, which is never followed",
                     ERROR_REPARSE_TAG_MISMATCH);
}

}  // namespace

StepFailure OpenFolderWithoutLinks(const std::wstring& path, DWORD access, DWORD share, FileHandle& folder) {
  folder.Reset();
  WalkPath walk;
  if (!SplitWalkPath(path, walk))
    return StepFailure(L"the path " + path + L" names no folder on a drive or share", ERROR_INVALID_NAME);
  const bool rootOnly = walk.components.empty();
  FileHandle held;
  if (const auto error = fs::OpenFolderIn(nullptr, walk.nativeRoot, rootOnly ? access : kWalkAccess,
                                          rootOnly ? share : kShareAll, held))
    return StepFailure(L"opening the folder " + walk.shownRoot, error);
  std::wstring shown = walk.shownRoot;
  for (std::size_t i = 0; i < walk.components.size(); ++i) {
    const std::wstring& name = walk.components[i];
    shown += (i == 0 ? L"" : L"\\") + name;
    // Asked of the listing first: a link made outside the system (one Wine shows from its host)
    // is opened as what it points to, whatever the open asks; Windows opens it as itself, and
    // its handle says so.
    DWORD listed = 0;
    if (const auto error = fs::ReadEntryAttributesIn(held.Get(), name, listed))
      return StepFailure(L"finding the folder " + shown, error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    if (listed & FILE_ATTRIBUTE_REPARSE_POINT) return ThroughLink(shown);
    if (!(listed & FILE_ATTRIBUTE_DIRECTORY)) return StepFailure(shown + L" is no folder", ERROR_DIRECTORY);
    const bool last = i + 1 == walk.components.size();
    FileHandle next;
    if (const auto error = fs::OpenFolderIn(held.Get(), name, last ? access | FILE_READ_ATTRIBUTES : kWalkAccess,
                                            last ? share : kShareAll, next))
      return StepFailure(L"opening the folder " + shown, error);
    DWORD opened = 0;
    if (const auto error = fs::ReadHandleAttributes(next.Get(), opened))
      return StepFailure(L"examining the folder " + shown, error);
    if (opened & FILE_ATTRIBUTE_REPARSE_POINT) return ThroughLink(shown);
    held = std::move(next);
  }
  folder = std::move(held);
  return {};
}

}  // namespace fw
