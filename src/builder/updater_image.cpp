#include "builder/updater_image.h"

#include <optional>

#include "pe/certificate_table.h"
#include "pe/ico_file.h"
#include "pe/image_size.h"
#include "pe/image_size_coverage.h"
#include "pe/resource_icons.h"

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

ModelIconResult GiveModelIcon(std::vector<std::uint8_t>& image, const std::uint8_t* icon, std::size_t iconSize,
                              std::wstring* programIconSizes) {
  CIcoFile icons;
  if (!icons.LoadFromBytes(icon, iconSize)) return ModelIconResult::kIconDamaged;
  const IconPatchResult result = ReplaceIconImages(image.data(), image.size(), icons);
  if (result.status != IconPatchStatus::kPatched) return ModelIconResult::kNoIconsToReplace;
  // A program icon without images shows nothing of the tool's either: nothing is missing.
  if (result.nReplaced > 0 || result.programIconImages.empty()) return ModelIconResult::kGiven;
  if (programIconSizes) {
    programIconSizes->clear();
    for (const IconImageTriple& triple : result.programIconImages) {
      if (!programIconSizes->empty()) *programIconSizes += L", ";
      *programIconSizes += std::to_wstring(triple.width) + L"x" + std::to_wstring(triple.height / 2) + L" " +
                           std::to_wstring(triple.bitCount) + L"-bit";
    }
  }
  return ModelIconResult::kNoImageOfItsSizes;
}

}  // namespace fw
