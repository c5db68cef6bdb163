/*
 * Turns a setting's text into a thread count, or into nothing when a check fails.
 */
#include "archive/pack_threads.h"

#include "text/wide_text.h"

namespace fw {

std::optional<unsigned> ParsePackThreads(std::wstring_view text) {
  const std::wstring digits = TrimWide(text);
  // Keeps value at 999 or less, so it cannot overflow; "008" gives 8, "0008" is refused.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + unsigned(c - L'0');
  }
  if (value == 0 || value > kMostPackThreads) return std::nullopt;
  return value;
}

}  // namespace fw
