// Which run mode a command line selects, and what a command line the tool does not understand
// lacks.
#pragma once
#include <string>
#include <vector>

namespace fw {

enum class RunMode {
  kNoArguments,      // self-extraction when a package is appended, else the main window
  kDeviceList,       // "-run"
  kGuidedUpdate,     // "-quorvel"
  kBuildPackage,     // "-zip" Data out.exe
  kQuietUpdate,      // "-quorvel" "-quiet": the guided update without any window (a shipped
                     // updater unpacks itself first, as for "-quiet")
  kQuietExtraction,  // "-quiet": a shipped updater unpacks itself and waits for its quiet copy
  kInventoryReport,  // "-report" FILE: the inventory as JSON
  kUsage,            // "/?", "-?", "-h", "--help": the usage text
  kVersion,          // "--version": the tool's version
  kNotUnderstood,    // anything else: ends without a window, with kNotUnderstoodExitCode
};

// The exit code of a command line the tool does not understand. Windows names it
// ERROR_INVALID_COMMAND_LINE; deployment tools count it as a failure, not as "try again".
constexpr int kNotUnderstoodExitCode = 1639;

// argv[0] is the program path. "-run", "-quorvel" and "-zip" match the whole argument,
// case-sensitively; "-run" and "-quorvel" take no further argument ("-quorvel" but "-quiet"),
// "-zip" exactly two. The tool's own switches (quiet, report, help, version) may start with
// "-", "/" or "--" and are read in any case: "/quiet", "-QUIET"; "-report" takes one file.
RunMode ChooseRunMode(const std::vector<std::wstring>& argv);

// Whether `argument` is the tool's own switch `name` (lower case, no prefix) as ChooseRunMode
// reads it.
bool IsOwnSwitch(const std::wstring& argument, const wchar_t* name);

// For a command line that ChooseRunMode does not understand: what was not understood, in words
// for the journal ("-zip takes a Data folder and an output file (arguments: -zip a)").
std::wstring DescribeNotUnderstood(const std::vector<std::wstring>& argv);

// The modes a deployment tool starts: they show nothing and end with an exit code that says
// what happened, also when another instance runs.
bool IsUnattendedMode(RunMode mode);

// The modes that touch no scanner, no package and no file: they run whether or not another
// instance runs, without the single-instance guard.
bool RunsWithoutInstanceGuard(RunMode mode);

}  // namespace fw
