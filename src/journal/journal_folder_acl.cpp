#include "journal/journal_folder_acl.h"

namespace fw {

FolderAccessRules JournalFolderAccess() {
  FolderAccessRules rules;
  rules.entries.push_back({L"BA", kAccessFullControl});
  rules.entries.push_back({L"SY", kAccessFullControl});
  rules.entries.push_back({L"OW", kAccessReadAndRun});
  rules.entries.push_back({L"BU", kAccessReadAndRun});
  return rules;
}

std::wstring JournalFolderDescriptorText() { return L"O:BAG:BA" + SecurityDescriptorText(JournalFolderAccess()); }

}  // namespace fw
