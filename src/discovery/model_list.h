// The package's supported-model list ("scanner" section of Data\Additional.ini).
#pragma once

namespace fw {

// Appends one storage-mode entry per "itemN" value to g_arrDevices, from item0 upward until
// the first empty value. Does nothing when the catalogue has not set the file's path (the
// two service windows) or nothing exists there.
void LoadModelList();

}  // namespace fw
