// Which archive entries the tool unpacks: only what it can decode and check. Stored and
// deflated data, never an encrypted entry or a symbolic link. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// What an entry's central directory record says of its way of storing.
struct EntryWay {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // general-purpose bit flags
  std::uint32_t externalAttributes = 0;
};

// Why an entry is not unpacked, as the words that follow its name ("is compressed with method 12
// (BZip2), which the tool does not unpack"); nothing when it may be. An encrypted entry (flag
// bit 0, or bit 6 for strong encryption), any method but stored (0) and deflated (8), and a
// symbolic link (a Unix link's file type in the external attributes' high 16 bits, as `zip -y`
// writes it; taken whichever system the entry names, as no other one puts a file type there)
// are refused.
std::optional<std::string> EntryRefusal(const EntryWay& way);

// The name of a compression method as the ZIP format's registry gives it; "unknown" else.
const char* MethodName(std::uint16_t method);

}  // namespace fw
