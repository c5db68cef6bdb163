#include "ui/spoken_rows.h"

#include "ui/device_rows.h"

namespace fw {

namespace {
std::wstring VersionWords(const std::wstring& version) { return version.empty() ? L"unknown" : version; }
}  // namespace

std::wstring PictureWords(int picture) {
  if (picture == kSpokenMemoryCard) return L"memory card";
  if (picture >= 1 && picture <= 3) return L"battery: level " + std::to_wstring(picture) + L" of 3";
  return L"battery: not shown";
}

std::wstring SpokenScannerRow(const std::wstring& model, const std::wstring& installed, const std::wstring& package,
                              int picture) {
  return model + L", installed firmware " + VersionWords(installed) + L", new firmware " + VersionWords(package) +
         L", " + PictureWords(picture);
}

std::wstring DeviceListSpokenText(const DEVICEINFO& device) {
  return SpokenScannerRow(device.strModel, device.strFwVersion, device.strNewFwVersion, DeviceListImage(device));
}

}  // namespace fw
