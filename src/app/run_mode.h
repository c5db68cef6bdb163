// Which run mode a command line selects.
#pragma once
#include <string>
#include <vector>

namespace fw {

enum class RunMode {
  kNoArguments,      // self-extraction when a package is appended, else the main window
  kDeviceList,       // "-run"
  kGuidedUpdate,     // "-quorvel"
  kBuildPackage,     // "-zip" Data out.exe
  kQuietUpdate,      // "-quorvel" "-quiet": the guided update without any window
  kQuietExtraction,  // "-quiet": a shipped updater unpacks itself and waits for its quiet copy
  kInventoryReport,  // "-report" FILE: the inventory as JSON
  kNone,             // anything else: the process ends silently
};

// argv[0] is the program path. Switches match the whole argument, case-sensitively; "-run" and
// "-quorvel" take no further argument ("-quorvel" but "-quiet"), "-zip" exactly two and
// "-report" one.
RunMode ChooseRunMode(const std::vector<std::wstring>& argv);

// The modes a deployment tool starts: they show nothing and end with an exit code that says
// what happened, also when another instance runs.
bool IsUnattendedMode(RunMode mode);

}  // namespace fw
