#include "app/usage_text.h"

#include "app/quiet_exit_code.h"
#include "app/run_mode.h"
#include "base/product_version.h"

namespace fw {
namespace {

std::wstring Code(int code) { return std::to_wstring(code); }

}  // namespace

std::wstring VersionText() { return L"Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT; }

std::wstring UsageText() {
  std::wstring text = VersionText() + L"\r\n\r\n";
  text +=
      L"FW.exe                     the main window; a shipped updater unpacks itself and\r\n"
      L"                           starts the guided update\r\n"
      L"FW.exe -quorvel            the guided update\r\n"
      L"FW.exe -run                the device list\r\n"
      L"FW.exe -zip DATA OUT.exe   builds a shipped updater from the DATA folder\r\n"
      L"FW.exe -quorvel -quiet     the guided update without any window\r\n"
      L"Updater.exe -quiet         the same from a shipped updater\r\n"
      L"FW.exe -report FILE        writes the scanners found as JSON to FILE\r\n"
      L"FW.exe /?                  this text (also -?, -h, --help)\r\n"
      L"FW.exe --version           the version\r\n"
      L"\r\n"
      L"-quiet, -report, the help and the version switches may also start with / and be\r\n"
      L"written in any case; -quorvel, -run and -zip are written as shown.\r\n"
      L"\r\n"
      L"Exit codes of -quiet and -report:\r\n";
  const struct {
    int code;
    const wchar_t* meaning;
  } codes[] = {
      {kQuietUpdatedOrCurrent, L"updated, or the scanner already has the package's version"},
      {kQuietFailed, L"failed; the update journal names the step"},
      {kQuietNoScanner, L"no scanner this package supports is connected"},
      {kQuietFilesOnCard, L"the files are on the scanner's card: its user sets the Wi-Fi switch"},
      {kQuietBatteryLow, L"refused: the battery is below its minimum"},
      {kQuietCardNotReady, L"refused: the scanner's card was not ready"},
      {kQuietOtherInstance, L"another instance is running: try again later"},
      {kNotUnderstoodExitCode, L"the command line is not understood (any mode)"},
  };
  for (const auto& entry : codes) {
    std::wstring code = Code(entry.code);
    code.resize(6, L' ');
    text += L"  " + code + entry.meaning + L"\r\n";
  }
  return text;
}

}  // namespace fw
