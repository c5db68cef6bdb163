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
// (package/image_size_coverage.h) is refused: cut to the computed size it would lose part of
// the program. Empty when cut; otherwise the cause in words, `bytes` unchanged.
std::wstring CutToProgramImage(std::vector<std::uint8_t>& bytes);

enum class ModelIconResult { kGiven, kIconDamaged, kNoIconsToReplace };

// Writes the images of the .ico file `icon` over the image's icon images of the same size and
// depth (kGiven also when none matched). Otherwise the image is unchanged.
ModelIconResult GiveModelIcon(std::vector<std::uint8_t>& image, const std::uint8_t* icon, std::size_t iconSize);

}  // namespace fw
