// The package's supported-model list ("scanner" section of Data\Additional.ini) and its
// "attribute" section. Discovery owns where the list lives: the guided run, the quiet run and the
// inventory report read the package's list, the two service windows none.
#pragma once
#include <string>

namespace fw {

// "<app folder>Data\Additional.ini", beside the running program as the other package files.
std::wstring PackageModelListPath();

// Appends one storage-mode entry per "itemN" value of the file at `additionalIniPath` to
// g_arrDevices, from item0 upward until the first empty value. Does nothing when the path is
// empty (the two service windows have none) or nothing exists there.
void LoadModelList(const std::wstring& additionalIniPath);

// The list's [attribute] UpdateMode; 0 when the path is empty, the file or the key is missing.
int ReadUpdateMode(const std::wstring& additionalIniPath);

}  // namespace fw
