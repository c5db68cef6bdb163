// The model name becomes one folder name under Data\FW. It comes from outside the package (the
// driver's version resource, the model list), so a name that would leave that folder is refused.
#pragma once
#include <string_view>

namespace fw {

// True when `model` names a single folder: not empty, not "." or "..", and free of the path
// separators and the drive colon.
bool IsPlainFolderName(std::wstring_view model);

}  // namespace fw
