// Gives an executable the images of an .ico file: each image of the executable's program icon
// (the icon group the shell shows) with the same width, doubled height and bit count as an image
// of the .ico is overwritten in place. The other icons keep their images.
#pragma once
#include <string>

namespace fw {

// Reads the executable and the icon, patches a copy of the bytes, writes it as
// "<executable>.Modified" and moves that over the executable. True when the executable now
// holds the patched bytes (also when nothing matched: it then holds the same bytes).
// False, with the executable untouched and no .Modified file left, when either file cannot be
// read, the executable has no resources or no icons (no RT_ICON, or no icon group), or any of its structures lies outside the
// file; likewise when the .Modified file cannot be written completely. When only the final
// move fails, false, and the .Modified file stays beside the executable.
bool ReplaceIcon(const std::wstring& iconPath, const std::wstring& executablePath);

}  // namespace fw
