/*
 * Prepares the program bytes in place: one step shortens the buffer to the computed image size,
 * the other overwrites icon data within it.
 */
#include "package/updater_image.h"

#include <optional>

#include "package/certificate_table.h"
#include "package/ico_file.h"
#include "package/image_size.h"
#include "package/resource_icons.h"

namespace fw {

bool CutToProgramImage(std::vector<std::uint8_t>& bytes) {
  const std::optional<std::uint32_t> image = ComputeImageSize(bytes.data(), bytes.size());
  // Checked before the resize, which would otherwise pad with zeros: a computed 5000 against 4096
  // bytes gives false.
  if (!image || *image > bytes.size()) return false;
  bytes.resize(*image);
  ClearSignatureFields(bytes.data(), bytes.size());  // nothing to clear in headers without them
  return true;
}

ModelIconResult GiveModelIcon(std::vector<std::uint8_t>& image, const std::uint8_t* icon, std::size_t iconSize) {
  CIcoFile icons;
  // Parsed first, so a damaged icon never touches the image.
  if (!icons.LoadFromBytes(icon, iconSize)) return ModelIconResult::kIconDamaged;
  return ReplaceIconImages(image.data(), image.size(), icons).status == IconPatchStatus::kPatched
             ? ModelIconResult::kGiven
             : ModelIconResult::kNoIconsToReplace;
}

}  // namespace fw
