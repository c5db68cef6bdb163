#include "package/self_extract.h"

namespace fw {

// The archive operations it needs are not part of this build yet: nothing is extracted.
std::wstring ExtractAndRelaunch(const std::wstring&) { return L""; }

}  // namespace fw
