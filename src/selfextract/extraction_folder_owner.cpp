#include "selfextract/extraction_folder_owner.h"

#include "selfextract/extraction_folder_acl.h"

namespace fw {
namespace {

bool IsAdministratorsOrSystem(PSID sid) {
  return sid && ::IsValidSid(sid) &&
         (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinLocalSystemSid));
}

}  // namespace

bool IsElevatedExtractionFolder(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor || !::IsValidSecurityDescriptor(descriptor)) return false;
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) || !IsAdministratorsOrSystem(owner))
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_DACL_PROTECTED)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  // No list at all would let everyone do everything.
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list) return false;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(list, i, &raw)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    PSID trustee = const_cast<DWORD*>(&allowed->SidStart);
    if (IsAdministratorsOrSystem(trustee)) continue;
    // Generic rights would map to writing too.
    if (allowed->Mask & ~DWORD(kAccessReadAndRun)) return false;
  }
  return true;
}

}  // namespace fw
