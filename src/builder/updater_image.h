// The program image at the front of a built updater, from the bytes of the tool's file: the
// image alone (no certificate or earlier package behind it), its signature fields cleared so the
// updater signs cleanly, and the model's icon. The same bytes for FW.exe -zip and fw-pack. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Cuts `bytes` (a whole program file) to the program's computed image size and clears its
// CheckSum and security directory. A file that the image-size rule does not cover exactly
// (pe/image_size_coverage.h) is refused: cut to the computed size it would lose part of
// the program. Empty when cut; otherwise the cause in words, `bytes` unchanged.
std::wstring CutToProgramImage(std::vector<std::uint8_t>& bytes);

enum class ModelIconResult {
  kGiven,
  kIconDamaged,
  kNoIconsToReplace,
  kNoImageOfItsSizes,  // the .ico holds none of the program icon's sizes: the tool's icon stays
};

// Writes the images of the .ico file `icon` over the images of the same size and depth of the
// program's icon (the group the shell shows; the other icons stay). Otherwise the image is
// unchanged. For kNoImageOfItsSizes, `programIconSizes` (when given) gets the sizes the .ico
// lacks, as "64x64 32-bit", several separated by ", ".
ModelIconResult GiveModelIcon(std::vector<std::uint8_t>& image, const std::uint8_t* icon, std::size_t iconSize,
                              std::wstring* programIconSizes = nullptr);

}  // namespace fw
