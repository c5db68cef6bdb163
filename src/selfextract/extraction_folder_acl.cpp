#include "selfextract/extraction_folder_acl.h"

namespace fw {

FolderAccessRules ExtractionFolderAccess(std::wstring_view userSid, bool elevated) {
  FolderAccessRules rules;
  rules.entries.push_back({L"BA", kAccessFullControl});
  rules.entries.push_back({L"SY", kAccessFullControl});
  rules.entries.push_back({L"OW", kAccessReadAndRun});
  if (IsSidString(userSid))
    rules.entries.push_back({std::wstring(userSid), elevated ? kAccessReadAndRun : kAccessFullControl});
  return rules;
}

}  // namespace fw
