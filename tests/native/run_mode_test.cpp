#include "app/run_mode.h"

#include <gtest/gtest.h>

namespace {

using fw::RunMode;

TEST(RunMode, WholeArgumentCaseSensitiveSwitches) {
  struct Case {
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
      {{L"FW.exe", L""}, RunMode::kNone},
      {{}, RunMode::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ChooseRunMode(c.argv), c.mode) << c.argv.size();
}

}  // namespace
