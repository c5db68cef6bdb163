// One-line descriptions of the windows fwwalk meets.
#pragma once

#include "window_info.h"

#include <string>

namespace fw_walk {

// Caption, class and the texts a user sees: visible controls' texts in tab order, then
// the items of each list box.
std::wstring DescribeForReport(const fw_e2e::WindowInfo& info);

}  // namespace fw_walk
