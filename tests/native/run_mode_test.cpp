#include "app/run_mode.h"

#include <gtest/gtest.h>

namespace {

using fw::RunMode;

TEST(RunMode, FixedSwitchesExactlyTheToolsOwnInAnySpelling) {
  struct Case {
    std::vector<std::wstring> argv;
    RunMode mode;
  };
  const Case cases[] = {
      {{L"FW.exe"}, RunMode::kNoArguments},
      {{L"FW.exe", L"-run"}, RunMode::kDeviceList},
      {{L"FW.exe", L"-quorvel"}, RunMode::kGuidedUpdate},
      {{L"FW.exe", L"-zip", L"Data", L"out.exe"}, RunMode::kBuildPackage},
      // -run, -quorvel and -zip: whole, case-sensitive, with one hyphen; nothing else is them.
      {{L"FW.exe", L"-RUN"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"/run"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-run2"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-run", L"x"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quorvel", L"x"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"/Quorvel"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-zip"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-zip", L"a"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-zip", L"a", L"b", L"c"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-Zip", L"a", L"b"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"/zip", L"a", L"b"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-run", L"a", L"b"}, RunMode::kNotUnderstood},
      // The unattended modes, their switches with -, / or -- in any case.
      {{L"FW.exe", L"-quorvel", L"-quiet"}, RunMode::kQuietUpdate},
      {{L"FW.exe", L"-quorvel", L"/QUIET"}, RunMode::kQuietUpdate},
      {{L"FW.exe", L"-quorvel", L"-Quiet"}, RunMode::kQuietUpdate},
      {{L"FW.exe", L"-quiet"}, RunMode::kQuietExtraction},
      {{L"FW.exe", L"/quiet"}, RunMode::kQuietExtraction},
      {{L"FW.exe", L"-QUIET"}, RunMode::kQuietExtraction},
      {{L"FW.exe", L"--quiet"}, RunMode::kQuietExtraction},
      {{L"FW.exe", L"-report", L"C:\\r.json"}, RunMode::kInventoryReport},
      {{L"FW.exe", L"/Report", L"r.json"}, RunMode::kInventoryReport},
      {{L"FW.exe", L"-report", L""}, RunMode::kInventoryReport},  // the report itself refuses it
      {{L"FW.exe", L"-quiet", L"-quorvel"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quorvel", L"-quiet", L"x"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quorvel", L"quiet"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quiet", L"x"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quiet", L"-report", L"r.json"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-report"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-report", L"a", L"b"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"---quiet"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-/quiet"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"quiet"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-quieter"}, RunMode::kNotUnderstood},
      // Help and version.
      {{L"FW.exe", L"/?"}, RunMode::kUsage},
      {{L"FW.exe", L"-?"}, RunMode::kUsage},
      {{L"FW.exe", L"-h"}, RunMode::kUsage},
      {{L"FW.exe", L"/H"}, RunMode::kUsage},
      {{L"FW.exe", L"--help"}, RunMode::kUsage},
      {{L"FW.exe", L"-Help"}, RunMode::kUsage},
      {{L"FW.exe", L"--version"}, RunMode::kVersion},
      {{L"FW.exe", L"/Version"}, RunMode::kVersion},
      {{L"FW.exe", L"--help", L"x"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"--h"}, RunMode::kUsage},
      {{L"FW.exe", L"?"}, RunMode::kNotUnderstood},
      // Others.
      {{L"Updater.exe", L"/S"}, RunMode::kNotUnderstood},
      {{L"FW.exe", L""}, RunMode::kNotUnderstood},
      {{L"FW.exe", L"-"}, RunMode::kNotUnderstood},
      {{}, RunMode::kNotUnderstood},
  };
  for (const Case& c : cases) {
    std::wstring shown;
    for (const std::wstring& a : c.argv) shown += a + L" ";
    EXPECT_EQ(fw::ChooseRunMode(c.argv), c.mode) << std::string(shown.begin(), shown.end());
  }
}

// The journal line of a command line not understood names what is wrong and what was given.
TEST(RunMode, WhatWasNotUnderstoodInWords) {
  struct Case {
    std::vector<std::wstring> argv;
    std::wstring words;
  };
  const Case cases[] = {
      {{L"U.exe", L"/S"}, L"the switch is not known (see --help) (arguments: /S)"},
      {{L"U.exe", L"-zip"}, L"-zip takes a Data folder and an output file (arguments: -zip)"},
      {{L"U.exe", L"-zip", L"C:\\My Data"},
       L"-zip takes a Data folder and an output file (arguments: -zip \"C:\\My Data\")"},
      {{L"U.exe", L"-run", L"x"}, L"-run takes no further argument (arguments: -run x)"},
      {{L"U.exe", L"-quorvel", L"x"}, L"-quorvel takes no further argument but -quiet (arguments: -quorvel x)"},
      {{L"U.exe", L"-RUN"}, L"-run is written in lower case with one hyphen (arguments: -RUN)"},
      {{L"U.exe", L"/zip", L"a", L"b"}, L"-zip is written in lower case with one hyphen (arguments: /zip a b)"},
      {{L"U.exe", L"-quiet", L"-report", L"r.json"},
       L"-quiet takes no further argument (arguments: -quiet -report r.json)"},
      {{L"U.exe", L"-QUIET", L"extra"}, L"-quiet takes no further argument (arguments: -QUIET extra)"},
      {{L"U.exe", L"-report"}, L"-report takes one file name (arguments: -report)"},
      {{L"U.exe", L"--version", L"x"}, L"help and --version take no argument (arguments: --version x)"},
      {{L"U.exe", L""}, L"the switch is not known (see --help) (arguments: \"\")"},
      {{}, L"the command line could not be read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::ChooseRunMode(c.argv), RunMode::kNotUnderstood);
    EXPECT_EQ(fw::DescribeNotUnderstood(c.argv), c.words);
  }
}

TEST(RunMode, WhichModesAreUnattendedAndWhichNeedNoGuard) {
  const RunMode all[] = {RunMode::kNoArguments,     RunMode::kDeviceList,  RunMode::kGuidedUpdate,
                         RunMode::kBuildPackage,    RunMode::kQuietUpdate, RunMode::kQuietExtraction,
                         RunMode::kInventoryReport, RunMode::kUsage,       RunMode::kVersion,
                         RunMode::kNotUnderstood};
  for (RunMode mode : all) {
    const bool unattended =
        mode == RunMode::kQuietUpdate || mode == RunMode::kQuietExtraction || mode == RunMode::kInventoryReport;
    const bool guardFree = mode == RunMode::kUsage || mode == RunMode::kVersion || mode == RunMode::kNotUnderstood;
    EXPECT_EQ(fw::IsUnattendedMode(mode), unattended) << int(mode);
    EXPECT_EQ(fw::RunsWithoutInstanceGuard(mode), guardFree) << int(mode);
  }
}

}  // namespace
