// Replaces a process-wide seam (the clock, the execution-state setter, ...) for the life of
// this object and puts the previous one back: tests only. `ActiveSlot` returns the seam's slot.
// Not safe against code that uses the seam at the moment of the swap.
#pragma once
#include <atomic>

namespace fw {

template <typename Seam, std::atomic<Seam*>& (*ActiveSlot)()>
class ScopedOverride {
 public:
  explicit ScopedOverride(Seam& replacement) : m_previous(ActiveSlot().exchange(&replacement)) {}
  ~ScopedOverride() { ActiveSlot().store(m_previous); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  Seam* m_previous;
};

}  // namespace fw
