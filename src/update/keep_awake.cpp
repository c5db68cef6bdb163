#include "update/keep_awake.h"

#include <atomic>

namespace fw {
namespace {

class SystemExecutionStateSetter final : public ExecutionStateSetter {
 public:
  EXECUTION_STATE Set(EXECUTION_STATE state) override { return ::SetThreadExecutionState(state); }
};

SystemExecutionStateSetter g_systemSetter;

}  // namespace

std::atomic<ExecutionStateSetter*>& ActiveExecutionStateSetterSlot() {
  static std::atomic<ExecutionStateSetter*> active{&g_systemSetter};
  return active;
}

ExecutionStateSetter& ActiveExecutionStateSetter() { return *ActiveExecutionStateSetterSlot().load(); }

}  // namespace fw
