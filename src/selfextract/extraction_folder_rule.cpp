#include "selfextract/extraction_folder_rule.h"

#include "text/wide_text.h"

namespace fw {
namespace {

constexpr std::uint32_t kPersistentAcls = 0x00000008;  // FILE_PERSISTENT_ACLS

}  // namespace

std::wstring ExtractionRootIn(std::wstring_view windowsFolder, bool systemTempIsPlainFolder) {
  while (windowsFolder.size() > 3 && windowsFolder.back() == L'\\') windowsFolder.remove_suffix(1);
  if (!StartsWithDriveRoot(windowsFolder) || windowsFolder.find(L'/') != std::wstring_view::npos) return L"";
  std::wstring root(windowsFolder);
  if (root.back() != L'\\') root += L'\\';
  return root + (systemTempIsPlainFolder ? L"SystemTemp" : L"Temp");
}

bool VolumeKeepsAccessLists(std::uint32_t fileSystemFlags) { return (fileSystemFlags & kPersistentAcls) != 0; }

bool IsExtractionFolderName(std::wstring_view name) {
  const std::wstring_view prefix = kExtractionFolderPrefix;
  if (name.size() <= prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (UpperUnit(name[i]) != prefix[i]) return false;
  return true;
}

}  // namespace fw
