// The images of an executable's program icon, overwritten in place with the images of an .ico
// file of the same width, doubled height and bit count. Works on the file's bytes; every header,
// directory, entry and data range is checked against them before anything is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pe/ico_file.h"

namespace fw {

enum class IconPatchStatus {
  kPatched,      // the walk completed; nReplaced images were overwritten (possibly none)
  kNoResources,  // no resource directory
  kNoIcons,      // resources, but no RT_ICON type or no icon group: the program shows no icon of its own
  kDamaged,      // a header, directory, entry or range lies outside the file, the tree loops, or
                 // the program icon's group is cut short; nothing was written
};

// An icon image's size as its header states it: width, doubled height, bit count.
struct IconImageTriple {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;
};

struct IconPatchResult {
  IconPatchStatus status = IconPatchStatus::kDamaged;
  int nReplaced = 0;
  // kPatched: the triples of the program icon's images, in the order of their group's entries
  // (one per image, whatever its languages; PNG-compressed ones, which nothing replaces, left
  // out). nReplaced 0 with triples listed means the .ico file holds none of the program icon's
  // sizes.
  std::vector<IconImageTriple> programIconImages;
};

// The program icon is the group the shell shows for the file: the first entry of the
// RT_GROUP_ICON directory in table order (named entries first, then IDs, as the format sorts
// them and the system enumerates them). Its group data, in every language, lists the RT_ICON IDs
// of its images. Walks the resource tree from the resource directory of the optional header
// (PE32 and PE32+ each read through their own layout; any other magic counts as damaged), reads
// every language of every RT_ICON entry, and overwrites each image of the program icon for
// which `icons` has a usable image with the same (biWidth, biHeight, biBitCount): its header and
// colour table, XOR and AND bitmaps, one behind the other. The images of the other groups (the
// window's row icons, say) are never written, even where their sizes match. An .ico image that
// would run past the resource's Size is not written. A group entry naming no RT_ICON image is
// passed over. The bytes are changed only when the whole walk reads cleanly.
IconPatchResult ReplaceIconImages(std::uint8_t* exe, std::size_t size, const CIcoFile& icons);

}  // namespace fw
