#include "discovery/quiet_action.h"

#include <string>

#include "discovery/ready_devices.h"
#include "discovery/version_compare.h"
#include "text/wide_text.h"

namespace fw {
namespace {

bool HasPackageVersionAlready(const std::vector<DEVICEINFO>& devices, int index) {
  const std::wstring installed = ReportedInstalledVersion(devices, index);
  const std::wstring& package = devices[static_cast<std::size_t>(index)].strNewFwVersion;
  if (installed.empty() || package.empty()) return false;
  if (const std::optional<int> order = CompareVersionParts(installed, package)) return *order >= 0;
  return TrimWide(installed) == TrimWide(package);
}

}  // namespace

QuietAction DecideQuietAction(const std::vector<DEVICEINFO>& devices, int index) {
  if (index < 0 || index != GuidedRunPick(devices)) return QuietAction::kNone;
  return HasPackageVersionAlready(devices, index) ? QuietAction::kCurrent : QuietAction::kUpdate;
}

const char* QuietActionName(QuietAction action) {
  switch (action) {
    case QuietAction::kCurrent:
      return "current";
    case QuietAction::kUpdate:
      return "update";
    case QuietAction::kNone:
      break;
  }
  return "none";
}

}  // namespace fw
