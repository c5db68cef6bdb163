// The scanner driver library's five exports, as this tool calls them, and the two cycles run
// over them. Pure code: the cycles take the resolved exports, so they run against any
// library, the test driver or plain functions in a native test.
//
// Calling convention: every export is __stdcall (the Windows API convention), exported under
// its plain name (no @n decoration). This header is the one place that fixes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32) && defined(__i386__)
#define FW_DRIVER_CALL __stdcall
#else
#define FW_DRIVER_CALL  // one convention only on the native test platform
#endif

namespace fw {

using PFN_InitializeDriver = std::int32_t(FW_DRIVER_CALL*)();
using PFN_InitializeScanner = std::int32_t(FW_DRIVER_CALL*)();
using PFN_TerminateDriver = std::int32_t(FW_DRIVER_CALL*)();
// Fills the ability buffer (kAbilityBufferSize bytes, not cleared by the caller).
using PFN_GetScannerAbilityEx = std::int32_t(FW_DRIVER_CALL*)(std::uint8_t* ability);
// (class, code, the constant kGeneralOperationConstant, size, buffer of size bytes);
// nonzero = success, the buffer then holds the reply.
using PFN_GeneralOperation = std::int32_t(FW_DRIVER_CALL*)(std::int32_t opClass, std::int32_t code,
                                                           std::int32_t constant, std::int32_t size,
                                                           std::uint8_t* buffer);

// Export names, looked up with GetProcAddress.
inline constexpr const char* kInitializeDriverName = "InitializeDriver";
inline constexpr const char* kInitializeScannerName = "InitializeScanner";
inline constexpr const char* kTerminateDriverName = "TerminateDriver";
inline constexpr const char* kGetScannerAbilityExName = "GetScannerAbilityEx";
inline constexpr const char* kGeneralOperationName = "GeneralOperation";

// The ability buffer: the installed firmware version is the 8-bit text (ANSI code page) at
// byte 32, NUL-terminated within the buffer; the rest is the driver's own.
inline constexpr std::size_t kAbilityBufferSize = 144;
inline constexpr std::size_t kAbilityVersionOffset = 32;

inline constexpr std::int32_t kGeneralOperationConstant = 6;

// The GeneralOperation uses: class, code, reply size, and the value every reply byte holds
// before the call.
struct GeneralOperationUse {
  std::int32_t opClass;
  std::int32_t code;
  std::int32_t size;
  std::uint8_t preset;
};
inline constexpr GeneralOperationUse kBatteryAvailable{1, 90, 1, 0};  // byte: nonzero = battery state known
inline constexpr GeneralOperationUse kBatteryState{1, 91, 4, 0};      // bytes 0..2: byte 0, level, minimum level
inline constexpr GeneralOperationUse kUpdateReadiness{1, 92, 1, 1};   // byte: 1 = the scanner takes the update
// Sent on the byte the readiness query left (preset is not used); the result is ignored.
inline constexpr GeneralOperationUse kPrepareUpdate{2, 0x402A, 1, 1};

// The resolved exports of one loaded library; null where the library lacks one.
struct DriverExports {
  PFN_InitializeDriver pInitializeDriver = nullptr;
  PFN_InitializeScanner pInitializeScanner = nullptr;
  PFN_TerminateDriver pTerminateDriver = nullptr;
  PFN_GetScannerAbilityEx pGetScannerAbilityEx = nullptr;
  PFN_GeneralOperation pGeneralOperation = nullptr;  // optional: only its calls are skipped
  // The first four are required for any cycle.
  bool HasRequired() const {
    return pInitializeDriver && pInitializeScanner && pTerminateDriver && pGetScannerAbilityEx;
  }
};

// What the query cycle learned; all empty/zero when a step failed before it.
struct DriverQueryResult {
  std::string strFwVersion;  // 8-bit, as the driver wrote it; the caller converts it
  std::int32_t bBatteryInfo = 0;
  std::uint8_t byBatteryByte0 = 0;
  std::uint8_t byBatteryLevel = 0;
  std::uint8_t byBatteryMinLevel = 0;
};

// InitializeDriver (0: stop), InitializeScanner (0: TerminateDriver, stop), GetScannerAbilityEx,
// code 90 and, when its byte is nonzero, code 91, TerminateDriver. Nothing is called when a
// required export is missing. Unloading is the caller's.
DriverQueryResult RunDriverQueryCycle(const DriverExports& exports);

enum class DriverUpdateCycle {
  kSkipped,   // a required export is missing, or InitializeDriver failed: nothing more called
  kDone,      // the driver steps ran to TerminateDriver (whatever InitializeScanner answered)
  kNotReady,  // the readiness query succeeded with a byte other than 1 (the update ends: 5)
};
// InitializeDriver (0: stop, no TerminateDriver), InitializeScanner (0 or no GeneralOperation:
// to TerminateDriver), code 92 (success with a byte other than 1: TerminateDriver, kNotReady),
// class 2 code 0x402A on the same byte, TerminateDriver. Unloading is the caller's.
DriverUpdateCycle RunDriverUpdateCycle(const DriverExports& exports);

}  // namespace fw
