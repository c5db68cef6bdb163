/*
 * Pins which run mode a command line selects and which modes count as unattended. One table feeds
 * whole argument vectors to fw::ChooseRunMode and compares the mode it returns; the second test
 * sorts the modes into two groups with fw::IsUnattendedMode. The tests share no state, so they can
 * run in any order.
 */
#include "app/run_mode.h"

#include <gtest/gtest.h>

namespace {

using fw::RunMode;

// A switch matches as a whole word in lower case, and the number of arguments must fit exactly:
// -zip takes two operands, so four elements give kBuildPackage while two, three or five give
// kNone.
TEST(RunMode, WholeArgumentCaseSensitiveSwitches) {
  struct Case {
    // Element 0 is the program name, so a vector holding just that is kNoArguments, while a vector
    // with no elements at all is kNone.
    std::vector<std::wstring> argv;
    RunMode mode;
  };
  const Case cases[] = {
      {{L"FW.exe"}, RunMode::kNoArguments},
      {{L"FW.exe", L"-run"}, RunMode::kDeviceList},
      {{L"FW.exe", L"-quorvel"}, RunMode::kGuidedUpdate},
      {{L"FW.exe", L"-zip", L"Data", L"out.exe"}, RunMode::kBuildPackage},
      {{L"FW.exe", L"-RUN"}, RunMode::kNone},
      {{L"FW.exe", L"-run2"}, RunMode::kNone},
      {{L"FW.exe", L"-run", L"x"}, RunMode::kNone},
      {{L"FW.exe", L"-quorvel", L"x"}, RunMode::kNone},
      {{L"FW.exe", L"-zip"}, RunMode::kNone},
      {{L"FW.exe", L"-zip", L"a"}, RunMode::kNone},
      {{L"FW.exe", L"-zip", L"a", L"b", L"c"}, RunMode::kNone},
      {{L"FW.exe", L"-Zip", L"a", L"b"}, RunMode::kNone},
      {{L"FW.exe", L"-run", L"a", L"b"}, RunMode::kNone},
      // The unattended modes: only command lines that ended silently before.
      {{L"FW.exe", L"-quorvel", L"-quiet"}, RunMode::kQuietUpdate},
      {{L"FW.exe", L"-quiet"}, RunMode::kQuietExtraction},
      {{L"FW.exe", L"-report", L"C:\\r.json"}, RunMode::kInventoryReport},
      {{L"FW.exe", L"-report", L""}, RunMode::kInventoryReport},
      {{L"FW.exe", L"-quiet", L"-quorvel"}, RunMode::kNone},
      {{L"FW.exe", L"-quorvel", L"-Quiet"}, RunMode::kNone},
      {{L"FW.exe", L"-quorvel", L"-quiet", L"x"}, RunMode::kNone},
      {{L"FW.exe", L"-QUIET"}, RunMode::kNone},
      {{L"FW.exe", L"-quiet", L"x"}, RunMode::kNone},
      {{L"FW.exe", L"-report"}, RunMode::kNone},
      {{L"FW.exe", L"-report", L"a", L"b"}, RunMode::kNone},
      {{L"FW.exe", L"-Report", L"a"}, RunMode::kNone},
      {{L"FW.exe", L""}, RunMode::kNone},
      {{}, RunMode::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ChooseRunMode(c.argv), c.mode) << c.argv.size();
}

// A mode belongs in exactly one of these two lists; a new mode has to be added to one of them by
// hand, as nothing here enumerates the type.
TEST(RunMode, OnlyTheModesWithoutWindowsAreUnattended) {
  for (RunMode mode : {RunMode::kQuietUpdate, RunMode::kQuietExtraction, RunMode::kInventoryReport})
    EXPECT_TRUE(fw::IsUnattendedMode(mode)) << int(mode);
  for (RunMode mode :
       {RunMode::kNoArguments, RunMode::kDeviceList, RunMode::kGuidedUpdate, RunMode::kBuildPackage, RunMode::kNone})
    EXPECT_FALSE(fw::IsUnattendedMode(mode)) << int(mode);
}

}  // namespace
