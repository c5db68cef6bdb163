// The product's seam: every call is made. Alone in its file, so the simulator build and the tests
// can link their own definition in its place (file_system_seam.h).
#include "win/file_system_seam.h"

namespace fw {

std::uint32_t BeforeFileSystemCall(FileSystemCall, const wchar_t*, const SECURITY_ATTRIBUTES*) { return 0; }

std::uint32_t BeforeFileMove(const wchar_t*, const wchar_t*, DWORD) { return 0; }

}  // namespace fw
