// Whole-file reads and checked writes: the builder and the firmware image of the storage update. (The self-extraction
// copies the updater in pieces: it may be large.)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/handles.h"

namespace fw {

// The file's bytes, or nothing when it cannot be opened, is 4 GiB or larger, or fewer bytes
// arrive than its size; `systemError`, when given, then receives the error of the failed call.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::wstring& path, std::uint32_t* systemError = nullptr);

// Writes the bytes at the open file's position; true when every byte was written, else
// `systemError`, when given, receives the error of the failed call.
bool WriteBytesTo(const FileHandle& target, const std::uint8_t* bytes, std::size_t length,
                  std::uint32_t* systemError = nullptr);

}  // namespace fw
