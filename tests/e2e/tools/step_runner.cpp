/*
 * Carries out parsed steps on one window by mapping each step kind to a harness action. The first
 * action that reports failure ends the run, and its step is turned back into script words for the
 * problem text.
 */
#include "step_runner.h"

#include "controls.h"
#include "dialog_actions.h"
#include "window_info.h"

namespace fw_walk {

namespace {

constexpr DWORD kCheckTimeoutMs = 10000;

bool RunStep(HWND window, const Step& step) {
  switch (step.kind) {
    case StepKind::Click:
      return fw_e2e::ClickButton(window, step.value);
    case StepKind::Check:
    case StepKind::Uncheck:
      return fw_e2e::SetCheckByClick(window, step.value, step.kind == StepKind::Check, kCheckTimeoutMs);
    // The window is described anew for each such step; without a description or a list box the
    // step fails.
    case StepKind::Select: {
      auto info = fw_e2e::DescribeWindow(window);
      const fw_e2e::ControlInfo* list = info ? FindControlByClass(*info, L"ListBox") : nullptr;
      return list && fw_e2e::SelectListBoxItem(list->handle, step.value);
    }
    case StepKind::Enter:
      return fw_e2e::PressEnter(window);
    case StepKind::Escape:
      return fw_e2e::PressEscape(window);
    case StepKind::Close:
      return fw_e2e::CloseWindowBy(window, fw_e2e::CloseMethod::CloseMessage);
    case StepKind::None:
      return true;
  }
  return false;
}

}  // namespace

bool RunSteps(HWND window, const std::vector<Step>& steps, std::wstring* problem) {
  for (const Step& step : steps)
    if (!RunStep(window, step)) {
      // Click with value 7 gives "cannot do click:7", value 1 "cannot do ok". Earlier steps stay
      // done.
      if (problem) *problem = L"cannot do " + DescribeSteps({step});
      return false;
    }
  return true;
}

}  // namespace fw_walk
