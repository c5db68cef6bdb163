#include "win/folder_access_rules.h"

#include <cwchar>

namespace fw {
namespace {

std::wstring RightsText(std::uint32_t rights) {
  if (rights == kAccessFullControl) return L"FA";
  wchar_t text[16] = {};
  std::swprintf(text, 16, L"0x%x", static_cast<unsigned>(rights));
  return text;
}

std::wstring EntryText(const FolderAccessEntry& entry) {
  std::wstring flags;
  if (entry.bInheritedByFiles) flags += L"OI";
  if (entry.bInheritedByFolders) flags += L"CI";
  return L"(A;" + flags + L";" + RightsText(entry.rights) + L";;;" + entry.strTrustee + L")";
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

bool IsSidString(std::wstring_view text) {
  if (text.size() < 5 || text.substr(0, 4) != L"S-1-") return false;
  int numbers = 0;
  bool inNumber = false;
  for (std::size_t i = 4; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      if (!inNumber) ++numbers;
      inNumber = true;
    } else if (text[i] == L'-' && inNumber) {
      inNumber = false;
    } else {
      return false;
    }
  }
  // An authority and at least one sub-authority, ending in a digit; at most 15 sub-authorities.
  return inNumber && numbers >= 2 && numbers <= 16;
}

std::wstring SecurityDescriptorText(const FolderAccessRules& rules) {
  std::wstring text = rules.bProtected ? L"D:P" : L"D:";
  for (const FolderAccessEntry& entry : rules.entries) text += EntryText(entry);
  return text;
}

}  // namespace fw
