#include "package/updater_image.h"

#include <optional>

#include "package/certificate_table.h"
#include "package/ico_file.h"
#include "package/image_size.h"
#include "package/image_size_coverage.h"
#include "package/resource_icons.h"

namespace fw {

std::wstring CutToProgramImage(std::vector<std::uint8_t>& bytes) {
  const ImageCoverageReport coverage = CheckImageCoverage(bytes.data(), bytes.size());
  if (coverage.coverage != ImageCoverage::kExact) return DescribeImageCoverage(coverage);
  const std::optional<std::uint32_t> image = ComputeImageSize(bytes.data(), bytes.size());
  if (!image || *image > bytes.size()) return DescribeImageCoverage(ImageCoverageReport{});
  bytes.resize(*image);
  ClearSignatureFields(bytes.data(), bytes.size());  // nothing to clear in headers without them
  return L"";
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
