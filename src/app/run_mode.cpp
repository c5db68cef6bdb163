#include "app/run_mode.h"

namespace fw {

RunMode ChooseRunMode(const std::vector<std::wstring>& argv) {
  switch (argv.size()) {
    case 1:
      return RunMode::kNoArguments;
    case 2:
      if (argv[1] == L"-run") return RunMode::kDeviceList;
      if (argv[1] == L"-quorvel") return RunMode::kGuidedUpdate;
      return RunMode::kNone;
    case 4:
      return argv[1] == L"-zip" ? RunMode::kBuildPackage : RunMode::kNone;
    default:
      return RunMode::kNone;
  }
}

}  // namespace fw
