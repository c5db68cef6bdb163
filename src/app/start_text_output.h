// Where "/?" and "--version" tell what they tell: FW.exe is a window program, so it has no
// console of its own.
#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

// Where ShowStartText put the text.
enum class StartTextPlace {
  kStandardOutput,   // the standard output its starter gave it (a file, a pipe: "FW.exe /? > x")
  kStartingConsole,  // the console of the program that started it (cmd.exe, PowerShell)
  kMessageBox,       // neither: started from Explorer or a shortcut
  kNowhere,          // none of these took it
};

// Where the text went; for kNowhere, the message box's failure (the last place tried), its error
// taken at the call.
struct StartTextShown {
  StartTextPlace place = StartTextPlace::kNowhere;
  StepFailure failure;
};

// Writes `text` to the standard output the starter redirected, else to the console of the
// starting process (AttachConsole), else shows it in a message box with the tool's name as
// caption. A text written to a console is preceded by a line break, as the console's prompt may
// already stand on the current line.
StartTextShown ShowStartText(const std::wstring& text);

}  // namespace fw
