// The package's supported-model list ("scanner" section of Data\Additional.ini).
#pragma once
#include <string>

namespace fw {

// Appends one storage-mode entry per "itemN" value of the file at `additionalIniPath` to
// g_arrDevices, from item0 upward until the first empty value. Does nothing when the path is
// empty (the two service windows have none) or nothing exists there.
void LoadModelList(const std::wstring& additionalIniPath);

}  // namespace fw
