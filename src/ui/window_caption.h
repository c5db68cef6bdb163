// The fixed caption of the tool's own windows (the message and wait windows); not translated.
#pragma once

namespace fw {

inline constexpr wchar_t kToolWindowCaption[] = L"Quorvel Firmware Tool";

}  // namespace fw
