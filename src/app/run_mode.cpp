#include "app/run_mode.h"

namespace fw {

RunMode ChooseRunMode(const std::vector<std::wstring>& argv) {
  switch (argv.size()) {
    case 1:
      return RunMode::kNoArguments;
    case 2:
      if (argv[1] == L"-run") return RunMode::kDeviceList;
      if (argv[1] == L"-quorvel") return RunMode::kGuidedUpdate;
      if (argv[1] == L"-quiet") return RunMode::kQuietExtraction;
      return RunMode::kNone;
    case 3:
      if (argv[1] == L"-quorvel" && argv[2] == L"-quiet") return RunMode::kQuietUpdate;
      if (argv[1] == L"-report") return RunMode::kInventoryReport;
      return RunMode::kNone;
    case 4:
      return argv[1] == L"-zip" ? RunMode::kBuildPackage : RunMode::kNone;
    default:
      return RunMode::kNone;
  }
}

bool IsUnattendedMode(RunMode mode) {
  return mode == RunMode::kQuietUpdate || mode == RunMode::kQuietExtraction || mode == RunMode::kInventoryReport;
}

}  // namespace fw
