#include "update/keep_awake.h"

#include <atomic>

namespace fw {
namespace {

class SystemExecutionStateSetter final : public ExecutionStateSetter {
 public:
  EXECUTION_STATE Set(EXECUTION_STATE state) override { return ::SetThreadExecutionState(state); }
};

SystemExecutionStateSetter g_systemSetter;
std::atomic<ExecutionStateSetter*> g_activeSetter{&g_systemSetter};

}  // namespace

ExecutionStateSetter& ActiveExecutionStateSetter() { return *g_activeSetter.load(); }

ScopedExecutionStateOverride::ScopedExecutionStateOverride(ExecutionStateSetter& setter)
    : m_previous(g_activeSetter.exchange(&setter)) {}
ScopedExecutionStateOverride::~ScopedExecutionStateOverride() { g_activeSetter.store(m_previous); }

}  // namespace fw
