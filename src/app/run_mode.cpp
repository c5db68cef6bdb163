#include "app/run_mode.h"

#include "text/command_line_text.h"
#include "text/wide_text.h"

namespace fw {
namespace {

bool IsHelpSwitch(const std::wstring& argument) {
  return IsOwnSwitch(argument, L"?") || IsOwnSwitch(argument, L"h") || IsOwnSwitch(argument, L"help");
}

// The three switches the tool took over from its first form: spelled exactly, nothing else.
bool IsFixedSwitch(const std::wstring& argument) {
  return argument == L"-run" || argument == L"-quorvel" || argument == L"-zip";
}

// "-RUN", "/zip": the first argument names a fixed switch in another spelling.
const wchar_t* FixedSwitchSpelledOtherwise(const std::wstring& argument) {
  for (const wchar_t* name : {L"run", L"quorvel", L"zip"}) {
    if (IsOwnSwitch(argument, name) && !IsFixedSwitch(argument)) return name;
  }
  return nullptr;
}

}  // namespace

bool IsOwnSwitch(const std::wstring& argument, const wchar_t* name) {
  std::size_t prefix = 0;
  if (argument.rfind(L"--", 0) == 0)
    prefix = 2;
  else if (!argument.empty() && (argument[0] == L'-' || argument[0] == L'/'))
    prefix = 1;
  else
    return false;
  return LowerText(std::wstring_view(argument).substr(prefix)) == name;
}

RunMode ChooseRunMode(const std::vector<std::wstring>& argv) {
  switch (argv.size()) {
    case 1:
      return RunMode::kNoArguments;
    case 2:
      if (argv[1] == L"-run") return RunMode::kDeviceList;
      if (argv[1] == L"-quorvel") return RunMode::kGuidedUpdate;
      if (IsOwnSwitch(argv[1], L"quiet")) return RunMode::kQuietExtraction;
      if (IsHelpSwitch(argv[1])) return RunMode::kUsage;
      if (IsOwnSwitch(argv[1], L"version")) return RunMode::kVersion;
      return RunMode::kNotUnderstood;
    case 3:
      if (argv[1] == L"-quorvel" && IsOwnSwitch(argv[2], L"quiet")) return RunMode::kQuietUpdate;
      if (IsOwnSwitch(argv[1], L"report")) return RunMode::kInventoryReport;
      return RunMode::kNotUnderstood;
    case 4:
      return argv[1] == L"-zip" ? RunMode::kBuildPackage : RunMode::kNotUnderstood;
    default:
      return RunMode::kNotUnderstood;
  }
}

std::wstring DescribeNotUnderstood(const std::vector<std::wstring>& argv) {
  if (argv.empty()) return L"the command line could not be read";
  const std::vector<std::wstring> arguments(argv.begin() + 1, argv.end());
  const std::wstring given = L" (arguments: " + JoinCommandArguments(arguments) + L")";
  const std::wstring& first = argv[1];
  if (first == L"-zip") return L"-zip takes a Data folder and an output file" + given;
  if (first == L"-run") return L"-run takes no further argument" + given;
  if (first == L"-quorvel") return L"-quorvel takes no further argument but -quiet" + given;
  if (const wchar_t* name = FixedSwitchSpelledOtherwise(first))
    return L"-" + std::wstring(name) + L" is written in lower case with one hyphen" + given;
  if (IsOwnSwitch(first, L"quiet")) return L"-quiet takes no further argument" + given;
  if (IsOwnSwitch(first, L"report")) return L"-report takes one file name" + given;
  if (IsHelpSwitch(first) || IsOwnSwitch(first, L"version")) return L"help and --version take no argument" + given;
  return L"the switch is not known (see --help)" + given;
}

bool IsUnattendedMode(RunMode mode) {
  return mode == RunMode::kQuietUpdate || mode == RunMode::kQuietExtraction || mode == RunMode::kInventoryReport;
}

bool RunsWithoutInstanceGuard(RunMode mode) {
  return mode == RunMode::kUsage || mode == RunMode::kVersion || mode == RunMode::kNotUnderstood;
}

}  // namespace fw
