// What an accessibility client reads for the tool's lists: the language list, the device list
// window's entries and the main window's scanner table, each row in words.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win/accessible_object.h"

namespace fw {

// A list box named `name`; a row reads `rowName(row)`, or the entry's own text without one.
std::shared_ptr<AccessibleSource> MakeListBoxSource(HWND list, std::wstring name,
                                                    std::function<std::wstring(int)> rowName = {});

// The main window's table (a report-view list): a row reads the model, both versions and the
// row's picture in words (ui/spoken_rows.h), from the row's own cells and image.
std::shared_ptr<AccessibleSource> MakeScannerTableSource(HWND table, std::wstring name);

// The name both service windows give their scanner list.
inline constexpr wchar_t kScannerListName[] = L"Scanners";

}  // namespace fw
