// Which run mode a command line selects.
#pragma once
#include <string>
#include <vector>

namespace fw {

enum class RunMode {
  kNoArguments,   // self-extraction when a package is appended, else the main window
  kDeviceList,    // "-run"
  kGuidedUpdate,  // "-quorvel"
  kBuildPackage,  // "-zip" Data out.exe
  kNone,          // anything else: the process ends silently
};

// argv[0] is the program path. Switches match the whole argument, case-sensitively; "-run" and
// "-quorvel" take no further argument and "-zip" exactly two.
RunMode ChooseRunMode(const std::vector<std::wstring>& argv);

}  // namespace fw
