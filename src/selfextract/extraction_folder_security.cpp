#include "selfextract/extraction_folder_security.h"

#include <sddl.h>

#include <string>
#include <vector>

#include "selfextract/extraction_folder_acl.h"
#include "win/last_call_failure.h"

namespace fw {
namespace {

// The SID string of the user the process runs as.
StepFailure ProcessUserSid(std::wstring& sid) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
    return LastCallFailure(L"opening the process token");
  const KernelHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return LastCallFailure(L"reading the process user");
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
    return LastCallFailure(L"reading the process user");
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return LastCallFailure(L"writing the process user as text");
  const LocalMemory owner(text);
  sid = text;
  return {};
}

// Whether the process holds the Administrators group enabled (an elevated token).
StepFailure HoldsAdministrators(bool& holds) {
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof(sid);
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size))
    return LastCallFailure(L"making the Administrators group's SID");
  BOOL member = FALSE;
  if (!::CheckTokenMembership(nullptr, sid, &member))
    return LastCallFailure(L"checking the process for the Administrators group");
  holds = member != FALSE;
  return {};
}

}  // namespace

StepFailure ExtractionFolderSecurity::Build() {
  std::wstring user;
  if (StepFailure failure = ProcessUserSid(user); failure.Failed()) return failure;
  bool elevated = false;
  if (StepFailure failure = HoldsAdministrators(elevated); failure.Failed()) return failure;
  const std::wstring text = SecurityDescriptorText(ExtractionFolderAccess(user, elevated));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return LastCallFailure(L"making the extraction folder's security descriptor");
  m_descriptor.Reset(descriptor);
  m_attributes.nLength = sizeof(m_attributes);
  m_attributes.lpSecurityDescriptor = descriptor;
  m_attributes.bInheritHandle = FALSE;
  return {};
}

}  // namespace fw
