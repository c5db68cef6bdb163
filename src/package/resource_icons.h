// The icon images among an executable's resources, overwritten in place with the images of an
// .ico file of the same width, doubled height and bit count. Works on the file's bytes; every
// header, directory, entry and data range is checked against them before anything is written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "package/ico_file.h"

namespace fw {

enum class IconPatchStatus {
  kPatched,      // the walk completed; nReplaced images were overwritten (possibly none)
  kNoResources,  // no resource directory
  kNoIcons,      // resources, but no RT_ICON type
  kDamaged,      // a header, directory, entry or range lies outside the file, or the tree loops;
                 // nothing was written
};

struct IconPatchResult {
  IconPatchStatus status = IconPatchStatus::kDamaged;
  int nReplaced = 0;
};

// Walks the resource tree from the resource directory of the optional header (PE32 and PE32+
// each read through their own layout; any other magic counts as damaged) down to every
// language of every RT_ICON entry, and overwrites each image for which `icons` has a usable
// image with the same (biWidth, biHeight, biBitCount): its header and colour table, XOR and AND
// bitmaps, one behind the other. An .ico image that would run past the resource's Size is not
// written. The bytes are changed only when the whole tree reads cleanly.
IconPatchResult ReplaceIconImages(std::uint8_t* exe, std::size_t size, const CIcoFile& icons);

}  // namespace fw
