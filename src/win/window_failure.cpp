/*
 * Passes failures to an installed function and puts the exception being handled into words. The
 * reporter pointer is atomic, so it can be read on one thread while another sets it.
 */
#include "win/window_failure.h"

#include <windows.h>

#include <atomic>
#include <exception>

#include "win/text_conversion.h"

namespace fw {
namespace {
std::atomic<WindowFailureReporter> g_reporter{nullptr};
}  // namespace

void InstallWindowFailureReporter(WindowFailureReporter reporter) { g_reporter.store(reporter); }

void ReportWindowFailure(const StepFailure& failure) {
  // Loaded once, so a removal between the test and the call cannot leave a null pointer to call.
  if (const WindowFailureReporter reporter = g_reporter.load()) {
    reporter(failure);
    return;
  }
  ::OutputDebugStringW((L"Quorvel Firmware Tool: " + failure.strStep + L"\n").c_str());
}

std::wstring CurrentExceptionText() {
  try {
    // Rethrows the current exception so that the handlers can sort it by type; with none in flight
    // this ends the process.
    throw;
  } catch (const std::exception& failure) {
    return CodePageToWide(CP_ACP, failure.what());
  } catch (const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring(L"a null text");
  } catch (const char* text) {
    return text ? CodePageToWide(CP_ACP, text) : std::wstring(L"a null text");
  } catch (...) {
    return L"an exception of an unknown type";
  }
}

}  // namespace fw
