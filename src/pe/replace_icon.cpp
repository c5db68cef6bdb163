#include "pe/replace_icon.h"

#include <windows.h>

#include "win/file_bytes.h"
#include "pe/ico_file.h"
#include "pe/resource_icons.h"

namespace fw {

bool ReplaceIcon(const std::wstring& iconPath, const std::wstring& executablePath) {
  auto executable = ReadWholeFile(executablePath);
  if (!executable) return false;
  CIcoFile icons;
  if (!icons.Load(iconPath)) return false;
  const std::wstring modified = executablePath + L".Modified";

  const IconPatchResult result = ReplaceIconImages(executable->data(), executable->size(), icons);
  icons.Free();
  if (result.status != IconPatchStatus::kPatched) return false;

  // A file that was not written completely must not reach the executable.
  if (!WriteWholeFile(modified, *executable)) {
    ::DeleteFileW(modified.c_str());
    return false;
  }
  // One step on the same volume: the executable holds either the old bytes or the new ones.
  return ::MoveFileExW(modified.c_str(), executablePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

}  // namespace fw
