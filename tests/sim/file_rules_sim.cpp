// The simulator's rules of the file system where Wine is more lenient than Windows, so the code
// under test meets what a Windows machine would do (file_system_seam.h).
#include <windows.h>

#include "win/file_system_seam.h"

namespace fw {

// Windows refuses to replace a read-only file (MoveFileExW with MOVEFILE_REPLACE_EXISTING ends in
// ERROR_ACCESS_DENIED); Wine replaces it.
std::uint32_t BeforeFileMove(const wchar_t*, const wchar_t* to, DWORD flags) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING) || !to) return 0;
  const DWORD attributes = ::GetFileAttributesW(to);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? ERROR_ACCESS_DENIED : 0;
}

}  // namespace fw
