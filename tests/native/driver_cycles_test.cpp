/*
 * Runs the driver query and update cycles against fake driver functions and checks both the
 * returned result and the exact sequence of driver calls. The fakes are plain functions with no
 * context argument, so they find their scripted answers and their call log through one global
 * pointer that the fixture sets before a test and clears after it. A test fills in the script,
 * hands the exports to a cycle, then compares the log as text. Table tests replace the script
 * before each case, so neither answers nor calls leak from one case into the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/driver_interface.h"

namespace fw {
namespace {

// A scripted driver: plain functions recording their calls into one script object.
struct Script {
  // For both initializers 1 is the succeeding answer and 0 the failing one.
  std::int32_t initializeDriver = 1;
  std::int32_t initializeScanner = 1;
  const char* version = "0.40";
  std::uint8_t batteryAvailable = 1;
  // Three different values, so a result field filled from the wrong byte shows up: 7 is expected
  // in byBatteryByte0, 3 in the level, 2 in the minimum level.
  std::uint8_t battery[3] = {7, 3, 2};
  std::uint8_t ready = 1;
  // Operation codes that are logged but answered with 0, leaving the caller's buffer untouched.
  std::vector<std::int32_t> failingCodes;
  std::vector<std::string> calls;
  std::vector<int> presets;  // first reply byte as the caller passed it
};
// Must point at a live script whenever a fake runs, since the fakes dereference it without a
// check.
Script* g_script = nullptr;

bool Fails(std::int32_t code) {
  for (auto c : g_script->failingCodes)
    if (c == code) return true;
  return false;
}

std::int32_t FW_DRIVER_CALL InitDriver() {
  g_script->calls.push_back("InitializeDriver");
  return g_script->initializeDriver;
}
std::int32_t FW_DRIVER_CALL InitScanner() {
  g_script->calls.push_back("InitializeScanner");
  return g_script->initializeScanner;
}
std::int32_t FW_DRIVER_CALL Terminate() {
  g_script->calls.push_back("TerminateDriver");
  return 1;
}
std::int32_t FW_DRIVER_CALL Ability(std::uint8_t* buffer) {
  g_script->calls.push_back("GetScannerAbilityEx");
  // Copies the terminating NUL too and checks no bound, so the version may have at most
  // kAbilityBufferSize - kAbilityVersionOffset - 1 characters.
  std::strcpy(reinterpret_cast<char*>(buffer + kAbilityVersionOffset), g_script->version);
  return 1;
}
std::int32_t FW_DRIVER_CALL Operation(std::int32_t opClass, std::int32_t code, std::int32_t constant, std::int32_t size,
                                      std::uint8_t* buffer) {
  // Puts the four numeric arguments into the log entry, so comparing calls also checks them: class
  // 1, code 90, constant 6 and size 1 become "GeneralOperation 1 90 6 1".
  g_script->calls.push_back("GeneralOperation " + std::to_string(opClass) + " " + std::to_string(code) + " " +
                            std::to_string(constant) + " " + std::to_string(size));
  // Must come before the replies below are written, or the recorded byte would be the fake's
  // answer instead of the caller's.
  g_script->presets.push_back(buffer[0]);
  if (Fails(code)) return 0;
  if (code == 90) buffer[0] = g_script->batteryAvailable;
  // Fills three bytes although the query passes size 4; the fourth keeps what the caller put
  // there.
  if (code == 91) std::memcpy(buffer, g_script->battery, 3);
  if (code == 92) buffer[0] = g_script->ready;
  return 1;
}

// The initializer is positional and the first three functions share one signature, so swapping
// them would still compile.
DriverExports AllExports() { return {InitDriver, InitScanner, Terminate, Ability, Operation}; }

class DriverCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_script = &script; }
  void TearDown() override { g_script = nullptr; }
  // Tests reset this by assignment, which keeps its address, so g_script stays valid across cases.
  Script script;
};

using Calls = std::vector<std::string>;

TEST_F(DriverCycleTest, QueryReadsVersionAndBattery) {
  const DriverQueryResult result = RunDriverQueryCycle(AllExports());
  EXPECT_EQ(result.strFwVersion, "0.40");
  EXPECT_EQ(result.bBatteryInfo, 1);
  EXPECT_EQ(result.byBatteryByte0, 7);
  EXPECT_EQ(result.byBatteryLevel, 3);
  EXPECT_EQ(result.byBatteryMinLevel, 2);
  EXPECT_EQ(script.calls, (Calls{"InitializeDriver", "InitializeScanner", "GetScannerAbilityEx",
                                 "GeneralOperation 1 90 6 1", "GeneralOperation 1 91 6 4", "TerminateDriver"}));
  // Both battery requests start with a zero first byte.
  EXPECT_EQ(script.presets, (std::vector<int>{0, 0}));
}

TEST_F(DriverCycleTest, QueryStopsWhereTheDriverFails) {
  struct Case {
    const char* name;
    std::int32_t initDriver, initScanner;
    std::uint8_t available;
    std::vector<std::int32_t> failing;
    Calls calls;
    const char* version;
    int batteryInfo, level;
  };
  // Each case breaks one step and lists the calls still expected. Once InitializeDriver has
  // succeeded, TerminateDriver closes the sequence whichever later step fails. When code 91 fails,
  // the battery flag from code 90 stays 1 while the level stays 0.
  const std::vector<Case> cases = {
      {"InitializeDriver fails: nothing more, no TerminateDriver", 0, 1, 1, {}, {"InitializeDriver"}, "", 0, 0},
      {"InitializeScanner fails: TerminateDriver only",
       1,
       0,
       1,
       {},
       {"InitializeDriver", "InitializeScanner", "TerminateDriver"},
       "",
       0,
       0},
      {"no battery state: code 91 not asked",
       1,
       1,
       0,
       {},
       {"InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1", "TerminateDriver"},
       "0.40",
       0,
       0},
      {"code 90 fails: byte not taken",
       1,
       1,
       1,
       {90},
       {"InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1", "TerminateDriver"},
       "0.40",
       0,
       0},
      {"code 91 fails: bytes stay 0",
       1,
       1,
       1,
       {91},
       {"InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1",
        "GeneralOperation 1 91 6 4", "TerminateDriver"},
       "0.40",
       1,
       0},
  };
  for (const Case& c : cases) {
    script = Script{};
    script.initializeDriver = c.initDriver;
    script.initializeScanner = c.initScanner;
    script.batteryAvailable = c.available;
    script.failingCodes = c.failing;
    const DriverQueryResult result = RunDriverQueryCycle(AllExports());
    EXPECT_EQ(script.calls, c.calls) << c.name;
    EXPECT_EQ(result.strFwVersion, c.version) << c.name;
    EXPECT_EQ(result.bBatteryInfo, c.batteryInfo) << c.name;
    EXPECT_EQ(result.byBatteryLevel, c.level) << c.name;
  }
}

TEST_F(DriverCycleTest, MissingExports) {
  // Without GeneralOperation the query still reads the version; only the battery part is left out.
  DriverExports noOperation = AllExports();
  noOperation.pGeneralOperation = nullptr;
  const DriverQueryResult result = RunDriverQueryCycle(noOperation);
  EXPECT_EQ(result.strFwVersion, "0.40");
  EXPECT_EQ(result.bBatteryInfo, 0);
  EXPECT_EQ(script.calls, (Calls{"InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "TerminateDriver"}));

  // Both members have the same pointer type, which lets one loop clear either. The empty log shows
  // that the exports are checked before the first driver call.
  for (auto missing : {&DriverExports::pInitializeDriver, &DriverExports::pInitializeScanner}) {
    script.calls.clear();
    DriverExports exports = AllExports();
    exports.*missing = nullptr;
    EXPECT_EQ(RunDriverQueryCycle(exports).strFwVersion, "");
    EXPECT_EQ(RunDriverUpdateCycle(exports), DriverUpdateCycle::kSkipped);
    EXPECT_TRUE(script.calls.empty());
  }
  // The update cycle needs this export to be present, although none of its expected call lists
  // contains GetScannerAbilityEx.
  DriverExports noAbility = AllExports();
  noAbility.pGetScannerAbilityEx = nullptr;
  EXPECT_EQ(RunDriverUpdateCycle(noAbility), DriverUpdateCycle::kSkipped);
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(DriverCycleTest, VersionTextEndsInsideTheAbilityBuffer) {
  // The longest text that fits: its NUL lands on the buffer's last byte. The script keeps only a
  // bare pointer, so the string has to outlive the run.
  static const std::string longVersion(kAbilityBufferSize - kAbilityVersionOffset - 1, '9');
  script.version = longVersion.c_str();
  EXPECT_EQ(RunDriverQueryCycle(AllExports()).strFwVersion, longVersion);
}

TEST_F(DriverCycleTest, UpdateCycle) {
  struct Case {
    const char* name;
    std::int32_t initDriver, initScanner;
    std::uint8_t ready;
    std::vector<std::int32_t> failing;
    bool withOperation;
    DriverUpdateCycle result;
    Calls calls;
  };
  // Only a failing InitializeDriver gives kSkipped here; a failing InitializeScanner still ends in
  // kDone, with no operation sent. In the failed readiness case the scripted 0 never reaches the
  // buffer, because the fake returns before writing it.
  const std::vector<Case> cases = {
      {"ready",
       1,
       1,
       1,
       {},
       true,
       DriverUpdateCycle::kDone,
       {"InitializeDriver", "InitializeScanner", "GeneralOperation 1 92 6 1", "GeneralOperation 2 16426 6 1",
        "TerminateDriver"}},
      {"not ready",
       1,
       1,
       0,
       {},
       true,
       DriverUpdateCycle::kNotReady,
       {"InitializeDriver", "InitializeScanner", "GeneralOperation 1 92 6 1", "TerminateDriver"}},
      {"readiness query fails: prepare still sent",
       1,
       1,
       0,
       {92},
       true,
       DriverUpdateCycle::kDone,
       {"InitializeDriver", "InitializeScanner", "GeneralOperation 1 92 6 1", "GeneralOperation 2 16426 6 1",
        "TerminateDriver"}},
      {"InitializeDriver fails", 0, 1, 1, {}, true, DriverUpdateCycle::kSkipped, {"InitializeDriver"}},
      {"InitializeScanner fails",
       1,
       0,
       1,
       {},
       true,
       DriverUpdateCycle::kDone,
       {"InitializeDriver", "InitializeScanner", "TerminateDriver"}},
      {"no GeneralOperation",
       1,
       1,
       1,
       {},
       false,
       DriverUpdateCycle::kDone,
       {"InitializeDriver", "InitializeScanner", "TerminateDriver"}},
  };
  for (const Case& c : cases) {
    script = Script{};
    script.initializeDriver = c.initDriver;
    script.initializeScanner = c.initScanner;
    script.ready = c.ready;
    script.failingCodes = c.failing;
    DriverExports exports = AllExports();
    if (!c.withOperation) exports.pGeneralOperation = nullptr;
    EXPECT_EQ(RunDriverUpdateCycle(exports), c.result) << c.name;
    EXPECT_EQ(script.calls, c.calls) << c.name;
  }
  // The readiness byte goes in as 1, and the prepare command gets the byte it left.
  script = Script{};
  // With code 92 failing the fake writes nothing, so both recorded bytes come from the cycle
  // itself.
  script.failingCodes = {92};
  RunDriverUpdateCycle(AllExports());
  EXPECT_EQ(script.presets, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace fw
