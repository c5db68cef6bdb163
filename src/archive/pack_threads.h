// How many threads the builder packs on. Pure: no Windows calls.
#pragma once
#include <optional>
#include <string_view>

namespace fw {

// The environment variable that caps the builder's packing threads, as pigz's -p does: a build
// server shared with other jobs, or a machine whose threads misbehave, packs on fewer cores.
// Every count gives the same bytes: the blocks are the same, only how many compress at once differs.
constexpr wchar_t kPackThreadsVariable[] = L"FW_PACK_THREADS";
constexpr unsigned kMostPackThreads = 64;

// The thread count a setting names: a whole decimal number from 1 to kMostPackThreads, with
// spaces around it allowed. Anything else (empty, 0, a sign, letters, too large) names none.
std::optional<unsigned> ParsePackThreads(std::wstring_view text);

}  // namespace fw
