#include "package/package_builder.h"

namespace fw {

// Packing is not part of this build yet: nothing is written.
bool BuildPackageExecutable(const std::wstring&, const std::wstring&, const std::wstring&) { return false; }

}  // namespace fw
