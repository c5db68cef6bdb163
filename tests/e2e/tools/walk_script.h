// The scripted answers fwwalk gives to the windows it meets.
//
// An action argument is "CAPTION=STEPS" (split at the last '='); STEPS are joined by '+':
//   ok (click control 1), cancel (click 2), click:ID, check:ID, uncheck:ID,
//   select:INDEX (first list box), enter, escape, close (WM_CLOSE), none.
// Several actions for one caption answer its successive windows in order; the last one
// repeats. A caption without an action gets "ok".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fw_walk {

enum class StepKind { Click, Check, Uncheck, Select, Enter, Escape, Close, None };

struct Step {
  StepKind kind = StepKind::None;
  int value = 0;  // control id for Click/Check/Uncheck, item index for Select
  bool operator==(const Step& other) const { return kind == other.kind && value == other.value; }
};

// Nothing if any step is malformed.
std::optional<std::vector<Step>> ParseSteps(const std::wstring& text);
std::wstring DescribeSteps(const std::vector<Step>& steps);

class WalkScript {
 public:
  // Adds one "CAPTION=STEPS" argument; false if it is malformed.
  bool Add(const std::wstring& argument);
  // The steps for the next window with this caption.
  std::vector<Step> NextFor(const std::wstring& caption);

 private:
  struct Queue {
    std::vector<std::vector<Step>> answers;
    size_t used = 0;
  };
  std::map<std::wstring, Queue> byCaption_;
};

// Non-negative decimal integer, nothing otherwise.
std::optional<int> ParseCount(const std::wstring& text);

// A file-name-safe form of a caption: ASCII letters, digits, '-' and '_'; runs of anything
// else become one '_' (none at either end); at most 60 characters; "untitled" if empty.
std::wstring SanitiseForFileName(const std::wstring& caption);

}  // namespace fw_walk
