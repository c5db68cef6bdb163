// Whole-file reads and checked writes: the builder, the icon replacement and the firmware image of
// the storage update. (The self-extraction copies the updater in pieces: it may be large.)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/handles.h"

namespace fw {

// The file's bytes, or nothing when it cannot be opened, is 4 GiB or larger, or fewer bytes
// arrive than its size.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::wstring& path);

// Creates (or truncates) the file and writes the bytes; true only when every byte was written
// and the file closed cleanly.
bool WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

// Copies the whole of `source` to the end of the open file `target`, in blocks; true when every
// byte was read and written.
bool AppendFileTo(const FileHandle& target, const std::wstring& source);

}  // namespace fw
