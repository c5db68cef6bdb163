/*
 * Decides, before each call the file-system layer announces, whether that call should fail and
 * with which system error. BeforeFileSystemCall runs any planned action, then numbers the call,
 * picks the error and records what was handed over. ScopedFileFailure and ScopedFileAction hold no
 * state of their own: their constructors install a process-wide plan, their destructors reset it,
 * and the hook reads it. The two plans have separate locks and separate counters, so one can be
 * used without the other.
 */
#include "file_failure_sim.h"

#include <windows.h>
#include <sddl.h>

#include <cwchar>
#include <mutex>
#include <utility>

namespace fw_sim {
namespace {

// The call counter runs even when the plan is neither armed nor recording, so an environment plan
// counts from the first call of the process.
struct FailurePlan {
  bool armed = false;
  bool recording = false;
  std::uint64_t failAt = 0;
  std::uint32_t error = 0;
  bool persistent = false;
  std::uint64_t calls = 0;
  bool injected = false;
  std::vector<RecordedFileCall> recorded;
};

// Guards g_plan and also g_environmentRead, which is declared further down.
std::mutex g_lock;
FailurePlan g_plan;

struct ActionPlan {
  std::uint64_t actAt = 0;
  std::uint64_t calls = 0;
  bool acted = false;
  std::function<void()> action;
};
std::mutex g_actionLock;
ActionPlan g_action;

// Counts the call and runs the planned action when its number comes, outside the lock.
void RunPlannedAction() {
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> hold(g_actionLock);
    // The counter is raised before the comparison, so the first call is number 1 and an actAt of 0
    // matches no call.
    if (++g_action.calls == g_action.actAt && g_action.action) {
      // Moving the action out lets it run after the lock is released, so it may ask Calls() or
      // Acted() without deadlocking on this non-recursive mutex.
      action = std::move(g_action.action);
      g_action.acted = true;
    }
  }
  if (action) action();
}
bool g_environmentRead = false;

// FW_SIM_FILE_FAILURE="<call number>:<error>[:persistent]", read once.
void ReadEnvironmentPlan() {
  // The caller must hold g_lock. The flag is set before parsing, so a missing or malformed value
  // is not looked at again.
  if (g_environmentRead) return;
  g_environmentRead = true;
  wchar_t text[64] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"FW_SIM_FILE_FAILURE", text, 64);
  // The API returns 0 for an unset variable and the needed size for one that does not fit; both
  // leave the plan unarmed.
  if (length == 0 || length >= 64) return;
  unsigned long long failAt = 0;
  unsigned long error = 0;
  wchar_t mode[16] = {};
  // "12:5:persistent" yields three fields and fails call 12 and all later ones with error 5;
  // "12:5" yields two fields and fails call 12 alone.
  const int fields = std::swscanf(text, L"%llu:%lu:%15ls", &failAt, &error, mode);
  if (fields < 2 || failAt == 0 || error == 0) return;
  g_plan.armed = true;
  g_plan.failAt = failAt;
  g_plan.error = error;
  g_plan.persistent = fields == 3 && std::wcscmp(mode, L"persistent") == 0;
}

std::wstring DescriptorText(const SECURITY_ATTRIBUTES* security) {
  if (!security || !security->lpSecurityDescriptor) return L"";
  wchar_t* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          security->lpSecurityDescriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
    return L"(unreadable)";
  std::wstring result = text;
  ::LocalFree(text);
  return result;
}

}  // namespace

ScopedFileFailure::ScopedFileFailure(std::uint64_t failAt, std::uint32_t error, bool persistent) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The flag stays set after the destructor, so an environment plan not yet read by now is never
  // taken up.
  g_environmentRead = true;  // the test's plan rules
  g_plan = FailurePlan{};
  // With failAt 0 nothing fails, but calls are still counted and recorded.
  g_plan.armed = failAt != 0;
  g_plan.recording = true;
  g_plan.failAt = failAt;
  g_plan.error = error;
  g_plan.persistent = persistent;
}

ScopedFileFailure::~ScopedFileFailure() {
  std::lock_guard<std::mutex> hold(g_lock);
  // This also drops the count and the recorded calls, so a test must fetch them while the object
  // lives.
  g_plan = FailurePlan{};
}

std::uint64_t ScopedFileFailure::Calls() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_plan.calls;
}

std::vector<RecordedFileCall> ScopedFileFailure::Recorded() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_plan.recorded;
}

bool ScopedFileFailure::Injected() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_plan.injected;
}

ScopedFileAction::ScopedFileAction(std::uint64_t actAt, std::function<void()> action) {
  std::lock_guard<std::mutex> hold(g_actionLock);
  g_action = ActionPlan{};
  g_action.actAt = actAt;
  g_action.action = std::move(action);
}

ScopedFileAction::~ScopedFileAction() {
  std::lock_guard<std::mutex> hold(g_actionLock);
  g_action = ActionPlan{};
}

std::uint64_t ScopedFileAction::Calls() const {
  std::lock_guard<std::mutex> hold(g_actionLock);
  return g_action.calls;
}

bool ScopedFileAction::Acted() const {
  std::lock_guard<std::mutex> hold(g_actionLock);
  return g_action.acted;
}

const wchar_t* FileCallName(fw::FileSystemCall call) {
  using fw::FileSystemCall;
  switch (call) {
    case FileSystemCall::kOpenFile:
      return L"open file";
    case FileSystemCall::kReadFile:
      return L"read file";
    case FileSystemCall::kWriteFile:
      return L"write file";
    case FileSystemCall::kFlushFile:
      return L"flush file";
    case FileSystemCall::kCloseFile:
      return L"close file";
    case FileSystemCall::kCreateFolder:
      return L"create folder";
    case FileSystemCall::kRemoveFolder:
      return L"remove folder";
    case FileSystemCall::kRemoveFile:
      return L"remove file";
    case FileSystemCall::kReadAttributes:
      return L"read attributes";
    case FileSystemCall::kSetAttributes:
      return L"set attributes";
    case FileSystemCall::kMoveFile:
      return L"move file";
    case FileSystemCall::kCopyFile:
      return L"copy file";
    case FileSystemCall::kFindFirst:
      return L"find first";
    case FileSystemCall::kFindNext:
      return L"find next";
    case FileSystemCall::kReadHandleAttributes:
      return L"read handle attributes";
    case FileSystemCall::kDeleteOnClose:
      return L"delete on close";
  }
  return L"?";
}

}  // namespace fw_sim

namespace fw {

// Returns the system error to inject, or 0 when the call should go ahead.
std::uint32_t BeforeFileSystemCall(FileSystemCall call, const wchar_t* path, const SECURITY_ATTRIBUTES* security) {
  using fw_sim::g_plan;
  // Runs before g_lock is taken, so the action can query a ScopedFileFailure without deadlocking.
  fw_sim::RunPlannedAction();
  std::lock_guard<std::mutex> hold(fw_sim::g_lock);
  fw_sim::ReadEnvironmentPlan();
  const std::uint64_t number = ++g_plan.calls;
  std::uint32_t error = 0;
  if (g_plan.armed && (number == g_plan.failAt || (g_plan.persistent && number > g_plan.failAt))) {
    error = g_plan.error;
    g_plan.injected = true;
  }
  // Injected failures are recorded too, with their error. The descriptor is turned into text only
  // while recording is on.
  if (g_plan.recording) g_plan.recorded.push_back({call, path ? path : L"", fw_sim::DescriptorText(security), error});
  return error;
}

}  // namespace fw
