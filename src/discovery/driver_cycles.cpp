/*
 * Runs a scanner driver's exports in a fixed order, in one cycle to read version and battery state
 * and in another to prepare an update. Both cycles refuse an incomplete export set first, and once
 * InitializeDriver has succeeded every return path goes through TerminateDriver. The optional
 * GeneralOperation is tested before use, so a driver without it still completes the cycle.
 */
#include <cstring>

#include "discovery/driver_interface.h"

namespace fw {

namespace {
// The text at the version offset, up to its NUL or the end of the buffer.
std::string AbilityVersionText(const std::uint8_t* ability) {
  const char* text = reinterpret_cast<const char*>(ability + kAbilityVersionOffset);
  // 144 - 32 leaves 112 bytes, the bound for a text the driver left without a NUL.
  const std::size_t room = kAbilityBufferSize - kAbilityVersionOffset;
  const void* nul = std::memchr(text, 0, room);
  return std::string(text, nul ? static_cast<const char*>(nul) - text : room);
}
}  // namespace

DriverQueryResult RunDriverQueryCycle(const DriverExports& exports) {
  DriverQueryResult result;
  if (!exports.HasRequired()) return result;
  if (exports.pInitializeDriver() == 0) return result;
  if (exports.pInitializeScanner() == 0) {
    exports.pTerminateDriver();
    return result;
  }
  // The buffer is the driver's to fill; a cleared one keeps a driver that writes nothing from
  // handing us stack bytes as its version.
  std::uint8_t ability[kAbilityBufferSize] = {};
  // The return value is not looked at: a call that fails without writing leaves the cleared buffer
  // and so an empty version.
  exports.pGetScannerAbilityEx(ability);
  result.strFwVersion = AbilityVersionText(ability);

  if (exports.pGeneralOperation) {
    std::uint8_t available = kBatteryAvailable.preset;
    if (exports.pGeneralOperation(kBatteryAvailable.opClass, kBatteryAvailable.code, kGeneralOperationConstant,
                                  kBatteryAvailable.size, &available) != 0)
      result.bBatteryInfo = available;
  }
  if (result.bBatteryInfo != 0 && exports.pGeneralOperation) {
    std::uint8_t state[4] = {kBatteryState.preset, kBatteryState.preset, kBatteryState.preset, kBatteryState.preset};
    // A failed query leaves the three battery fields at zero while bBatteryInfo stays nonzero. The
    // fourth byte is requested but not kept.
    if (exports.pGeneralOperation(kBatteryState.opClass, kBatteryState.code, kGeneralOperationConstant,
                                  kBatteryState.size, state) != 0) {
      result.byBatteryByte0 = state[0];
      result.byBatteryLevel = state[1];
      result.byBatteryMinLevel = state[2];
    }
  }
  exports.pTerminateDriver();
  return result;
}

DriverUpdateCycle RunDriverUpdateCycle(const DriverExports& exports) {
  if (!exports.HasRequired()) return DriverUpdateCycle::kSkipped;
  if (exports.pInitializeDriver() == 0) return DriverUpdateCycle::kSkipped;
  if (exports.pInitializeScanner() != 0 && exports.pGeneralOperation) {
    // Preset to 1, so a driver that reports success without writing the byte counts as ready. A
    // failed query does not stop the cycle either: it goes on to the prepare call.
    std::uint8_t reply = kUpdateReadiness.preset;
    if (exports.pGeneralOperation(kUpdateReadiness.opClass, kUpdateReadiness.code, kGeneralOperationConstant,
                                  kUpdateReadiness.size, &reply) != 0 &&
        reply != 1) {
      exports.pTerminateDriver();
      return DriverUpdateCycle::kNotReady;
    }
    exports.pGeneralOperation(kPrepareUpdate.opClass, kPrepareUpdate.code, kGeneralOperationConstant,
                              kPrepareUpdate.size, &reply);
  }
  exports.pTerminateDriver();
  return DriverUpdateCycle::kDone;
}

}  // namespace fw
