#include "app/inventory_report.h"

#include "base/product_version.h"
#include "discovery/quiet_action.h"
#include "discovery/ready_devices.h"
#include "text/json_text.h"
#include "discovery/update_available.h"
#include "text/utf_text.h"

namespace fw {
namespace {

class ReportWriter {
 public:
  std::string Text(const std::wstring& text) const { return JsonString(Utf8FromWide(text)); }
  std::string TextOrNull(const std::wstring& text) const { return text.empty() ? "null" : Text(text); }
};

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string Battery(const DEVICEINFO& device) {
  if (device.bBatteryInfo == 0) return "null";
  return "{\"level\": " + std::to_string(device.byBatteryLevel) +
         ", \"minimum\": " + std::to_string(device.byBatteryMinLevel) + "}";
}

std::string PackageModels(const ReportWriter& w, const std::vector<DEVICEINFO>& devices) {
  std::string out;
  for (const DEVICEINFO& d : devices) {
    if (d.bStorageMode != 1) continue;
    out += out.empty() ? "\n" : ",\n";
    out += "      {\"company\": " + w.Text(d.strCompany) + ", \"model\": " + w.Text(d.strModel) +
           ", \"firmware\": " + w.TextOrNull(d.strNewFwVersion) +
           ", \"wifi_firmware\": " + w.TextOrNull(d.strNewWifiFwVersion) + "}";
  }
  return out.empty() ? "[]" : "[" + out + "\n    ]";
}

std::string Scanner(const ReportWriter& w, const DEVICEINFO& d, bool picked, QuietAction quietAction) {
  std::string out = "    {\n";
  out += "      \"model\": " + w.Text(d.strModel) + ",\n";
  out += "      \"company\": " + w.Text(d.strCompany) + ",\n";
  out += std::string("      \"path\": ") + (d.bStorageMode == 1 ? "\"storage\"" : "\"driver\"") + ",\n";
  out += "      \"drive\": " + w.TextOrNull(d.strDrive) + ",\n";
  out += "      \"installed\": " + w.TextOrNull(d.strFwVersion) + ",\n";
  out += "      \"package\": " + w.TextOrNull(d.strNewFwVersion) + ",\n";
  out += "      \"battery\": " + Battery(d) + ",\n";
  out += std::string("      \"ready\": ") + Bool(IsReadyDevice(d)) + ",\n";
  out += std::string("      \"update_available\": ") + Bool(IsUpdateAvailable(d)) + ",\n";
  out += std::string("      \"quiet_action\": \"") + QuietActionName(quietAction) + "\",\n";
  out += std::string("      \"picked\": ") + Bool(picked) + "\n";
  return out + "    }";
}

}  // namespace

std::string FormatInventoryReport(const InventoryReport& report) {
  const ReportWriter w;
  const int picked = GuidedRunPick(report.devices);
  std::string scanners;
  for (std::size_t i = 0; i < report.devices.size(); ++i) {
    scanners += scanners.empty() ? "\n" : ",\n";
    const int index = static_cast<int>(i);
    scanners += Scanner(w, report.devices[i], index == picked, DecideQuietAction(report.devices, index));
  }
  std::string out = "{\n";
  out += "  \"tool\": " + JsonString(FW_PRODUCT_VERSION_TEXT) + ",\n";
  out += "  \"package\": {\n";
  out += "    \"update_mode\": " + std::to_string(report.nUpdateMode) + ",\n";
  out += "    \"models\": " + PackageModels(w, report.devices) + "\n";
  out += "  },\n";
  out += "  \"scanners\": " + (scanners.empty() ? std::string("[]") : "[" + scanners + "\n  ]") + "\n";
  return out + "}\n";
}

}  // namespace fw
