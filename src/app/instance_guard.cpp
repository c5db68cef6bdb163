#include "app/instance_guard.h"
#include "win/last_call_failure.h"

#include <sddl.h>

#include <string>
#include <utility>

namespace fw {
namespace {

constexpr wchar_t kBoundaryName[] = L"Quorvel Firmware Tool";
constexpr wchar_t kNamespaceAlias[] = L"QuorvelFirmwareTool";
// Only Administrators and SYSTEM may open the namespace and the mutex in it.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";
// Another instance may close the namespace between a failed make and the open: then make it again.
constexpr int kNamespaceAttempts = 4;

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// What CreateMutexW's `mutex` and its `error`, taken at the call, tell.
InstanceGuardResult FromCreatedMutex(HANDLE mutex, DWORD error, KernelHandle& guard) {
  guard.Reset(mutex);
  InstanceGuardResult result;
  if (guard)
    result.found = error == ERROR_ALREADY_EXISTS ? InstanceGuard::kOtherInstance : InstanceGuard::kAcquired;
  else if (error == ERROR_ACCESS_DENIED)
    result.found = InstanceGuard::kOtherInstance;
  else
    result.failure = StepFailure(L"create the single-instance guard's mutex", error);
  return result;
}

// The boundary "Quorvel Firmware Tool" with the Administrators group: only a token holding that
// group can make or open a namespace within it.
class AdministratorsBoundary {
 public:
  explicit AdministratorsBoundary(const PrivateNamespaceCalls& calls) : m_calls(calls) {}
  ~AdministratorsBoundary() {
    if (m_boundary) m_calls.pDeleteBoundaryDescriptor(m_boundary);
  }
  AdministratorsBoundary(const AdministratorsBoundary&) = delete;
  AdministratorsBoundary& operator=(const AdministratorsBoundary&) = delete;
  StepFailure Make() {
    m_boundary = m_calls.pCreateBoundaryDescriptorW(kBoundaryName, 0);
    if (!m_boundary) return LastCallFailure(L"making the guard's boundary descriptor");
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof sid;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size))
      return LastCallFailure(L"making the Administrators group's SID");
    if (!m_calls.pAddSIDToBoundaryDescriptor(&m_boundary, sid))
      return LastCallFailure(L"binding the guard's boundary to the Administrators group");
    return {};
  }
  HANDLE Get() const { return m_boundary; }

 private:
  const PrivateNamespaceCalls& m_calls;
  HANDLE m_boundary = nullptr;
};

StepFailure OpenAdministratorsNamespace(const PrivateNamespaceCalls& calls, SECURITY_ATTRIBUTES* security,
                                        HANDLE& space) {
  AdministratorsBoundary boundary(calls);
  if (StepFailure failure = boundary.Make(); failure.Failed()) return failure;
  for (int attempt = 0; attempt < kNamespaceAttempts; ++attempt) {
    space = calls.pCreatePrivateNamespaceW(security, boundary.Get(), kNamespaceAlias);
    if (space) return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return StepFailure(L"making the administrators' namespace", error);
    space = calls.pOpenPrivateNamespaceW(boundary.Get(), kNamespaceAlias);
    if (space) return {};
  }
  return LastCallFailure(L"opening the administrators' namespace");
}

}  // namespace

bool PrivateNamespaceCalls::Complete() const {
  return pCreateBoundaryDescriptorW && pAddSIDToBoundaryDescriptor && pDeleteBoundaryDescriptor &&
         pCreatePrivateNamespaceW && pOpenPrivateNamespaceW && pClosePrivateNamespace;
}

PrivateNamespaceCalls SystemPrivateNamespaceCalls() {
  PrivateNamespaceCalls calls;
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return calls;
  calls.pCreateBoundaryDescriptorW =
      Export<decltype(calls.pCreateBoundaryDescriptorW)>(kernel32, "CreateBoundaryDescriptorW");
  calls.pAddSIDToBoundaryDescriptor =
      Export<decltype(calls.pAddSIDToBoundaryDescriptor)>(kernel32, "AddSIDToBoundaryDescriptor");
  calls.pDeleteBoundaryDescriptor =
      Export<decltype(calls.pDeleteBoundaryDescriptor)>(kernel32, "DeleteBoundaryDescriptor");
  calls.pCreatePrivateNamespaceW =
      Export<decltype(calls.pCreatePrivateNamespaceW)>(kernel32, "CreatePrivateNamespaceW");
  calls.pOpenPrivateNamespaceW = Export<decltype(calls.pOpenPrivateNamespaceW)>(kernel32, "OpenPrivateNamespaceW");
  calls.pClosePrivateNamespace = Export<decltype(calls.pClosePrivateNamespace)>(kernel32, "ClosePrivateNamespace");
  return calls;
}

void InstanceGuardHold::Reset() {
  m_mutex.Reset();
  m_sessionMutex.Reset();
  if (m_namespace) m_pClose(m_namespace, 0);
  m_namespace = nullptr;
}

InstanceGuardResult AcquireInstanceGuard(const wchar_t* name, KernelHandle& guard) {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  return FromCreatedMutex(mutex, ::GetLastError(), guard);
}

InstanceGuardResult AcquireInstanceGuard(const wchar_t* name, bool elevated, const PrivateNamespaceCalls& calls,
                                         InstanceGuardHold& hold) {
  hold.Reset();
  StepFailure refused;
  if (elevated && calls.Complete()) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
      refused = LastCallFailure(L"making the guard's security descriptor");
    } else {
      const LocalMemory owner(descriptor);
      SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
      refused = OpenAdministratorsNamespace(calls, &security, hold.m_namespace);
      if (!refused.Failed()) {
        hold.m_pClose = calls.pClosePrivateNamespace;
        const std::wstring inside = std::wstring(kNamespaceAlias) + L"\\" + name;
        HANDLE mutex = ::CreateMutexW(&security, FALSE, inside.c_str());
        InstanceGuardResult result = FromCreatedMutex(mutex, ::GetLastError(), hold.m_mutex);
        result.place = GuardPlace::kAdministratorsNamespace;
        if (result.found != InstanceGuard::kAcquired) {
          hold.Reset();
          return result;
        }
        // Where no other program has it, the plain name too: an instance started later without
        // elevation finds it there, as before.
        KernelHandle session(::CreateMutexW(nullptr, FALSE, name));
        if (session && ::GetLastError() != ERROR_ALREADY_EXISTS) hold.m_sessionMutex = std::move(session);
        return result;
      }
    }
  }
  InstanceGuardResult result = AcquireInstanceGuard(name, hold.m_mutex);
  result.refused = std::move(refused);
  if (result.found != InstanceGuard::kAcquired) hold.Reset();
  return result;
}

}  // namespace fw
