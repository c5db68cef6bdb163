/*
 * Decides from an entry's flags, method and attributes whether it is refused, and words the
 * refusal. The checks run in a fixed order and the first that matches gives the text, so an entry
 * with several obstacles reports only one of them.
 */
#include "archive/entry_check.h"

namespace fw {
namespace {

constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kStrongEncryption = 0x0040;
constexpr std::uint32_t kUnixFileType = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;

}  // namespace

// Labels for the refusal text only: a method named here is not thereby accepted, as EntryRefusal
// admits 0 and 8 alone.
const char* MethodName(std::uint16_t method) {
  switch (method) {
    case 0:
      return "stored";
    case 1:
      return "Shrink";
    case 2:
    case 3:
    case 4:
    case 5:
      return "Reduce";
    case 6:
      return "Implode";
    case 7:
      return "Tokenize";
    case 8:
      return "Deflate";
    case 9:
      return "Deflate64";
    case 10:
      return "PKWARE DCL Implode";
    case 12:
      return "BZip2";
    case 14:
      return "LZMA";
    case 16:
      return "IBM z/OS CMPSC";
    case 18:
      return "IBM TERSE";
    case 19:
      return "IBM LZ77 z";
    case 20:
    case 93:
      return "Zstandard";
    case 94:
      return "MP3";
    case 95:
      return "XZ";
    case 96:
      return "JPEG";
    case 97:
      return "WavPack";
    case 98:
      return "PPMd";
    case 99:
      return "AE-x encryption";
    default:
      return "unknown";
  }
}

std::optional<std::string> EntryRefusal(const EntryWay& way) {
  // Tested before bit 0, so an entry with both bits set gets the more specific wording.
  if (way.flags & kStrongEncryption)
    return std::string("is encrypted (strong encryption, flag bit 6), which the tool does not unpack");
  if (way.flags & kEncrypted) return std::string("is encrypted (flag bit 0), which the tool does not unpack");
  if (way.method != 0 && way.method != 8)
    return "is compressed with method " + std::to_string(way.method) + " (" + MethodName(way.method) +
           "), which the tool does not unpack";
  // The type is masked out and compared whole because file types share bits: 0120777 gives
  // 0120000, a link, while 0100644 gives 0100000 and passes.
  if (((way.externalAttributes >> 16) & kUnixFileType) == kUnixLink)
    return std::string("is a symbolic link, which the tool does not unpack");
  return std::nullopt;
}

}  // namespace fw
