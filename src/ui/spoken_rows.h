// What an accessibility client reads for a scanner row of the two service windows: the model,
// both firmware versions and the battery in words, not as a picture alone. Pure code.
#pragma once
#include <string>

#include "discovery/device_info.h"

namespace fw {

// The picture a row shows, as its words: a battery level of 1 to 3 ("battery: level 2 of 3"),
// the memory card (kImageMemoryCard of the main window's list), or none.
constexpr int kSpokenMemoryCard = 0;
constexpr int kSpokenNoPicture = -1;
std::wstring PictureWords(int picture);

// "<model>, installed firmware <version>, new firmware <version>, <picture words>"; an unknown
// version reads "unknown".
std::wstring SpokenScannerRow(const std::wstring& model, const std::wstring& installed, const std::wstring& package,
                              int picture);

// The device list window's entry: its battery reads as its icon shows it (DeviceListImage).
std::wstring DeviceListSpokenText(const DEVICEINFO& device);

}  // namespace fw
