// The single-instance guard against the real named objects of the session.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <string>

#include "app/fw_app.h"
#include "app/instance_guard.h"
#include "win/handles.h"

namespace {

constexpr wchar_t kName[] = L"FW_TOOL_instance_guard_test";

TEST(InstanceGuard, FirstSecondAndUnavailable) {
  fw::KernelHandle first;
  ASSERT_EQ(fw::AcquireInstanceGuard(kName, first).found, fw::InstanceGuard::kAcquired);
  EXPECT_TRUE(first);
  {
    fw::KernelHandle second;
    EXPECT_EQ(fw::AcquireInstanceGuard(kName, second).found, fw::InstanceGuard::kOtherInstance);
  }
  first.Reset();
  // Given up, the guard can be had again: the relaunched copy after self-extraction.
  fw::KernelHandle again;
  EXPECT_EQ(fw::AcquireInstanceGuard(kName, again).found, fw::InstanceGuard::kAcquired);
  again.Reset();

  // The name taken by another kind of object: no mutex can be made, and no instance be told.
  fw::KernelHandle squatter(CreateEventW(nullptr, FALSE, FALSE, kName));
  ASSERT_TRUE(squatter);
  fw::KernelHandle blocked;
  const fw::InstanceGuardResult unavailable = fw::AcquireInstanceGuard(kName, blocked);
  EXPECT_EQ(unavailable.found, fw::InstanceGuard::kUnavailable);
  // What the journal line gives, whatever ran after the call.
  EXPECT_EQ(unavailable.failure.systemError, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(unavailable.failure.strStep, L"create the single-instance guard's mutex");
  EXPECT_FALSE(blocked);
}

// A stand-in for the private namespace, for a system without one (Wine): an object directory of
// the alias's name among the session's names, which is what CreateMutexW's "alias\name" then finds.
// It counts what it was asked and can refuse the making.
struct FakeNamespace {
  static inline int made = 0, opened = 0, closed = 0, boundSids = 0;
  static inline DWORD refuseWith = 0;
  static inline int boundary = 0;

  using NtDirectoryCall = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
  static HANDLE Directory(LPCWSTR alias, const char* call) {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    const std::wstring path = L"\\Sessions\\" + std::to_wstring(session) + L"\\BaseNamedObjects\\" + alias;
    UNICODE_STRING name{USHORT(path.size() * 2), USHORT(path.size() * 2), const_cast<PWSTR>(path.c_str())};
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &name;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    const auto nt = reinterpret_cast<NtDirectoryCall>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), call)));
    HANDLE directory = nullptr;
    const LONG status = nt(&directory, 0xF000F /* DIRECTORY_ALL_ACCESS */, &attributes);
    if (status == LONG(0xC0000035))
      ::SetLastError(ERROR_ALREADY_EXISTS);  // name collision
    else if (status < 0)
      ::SetLastError(ERROR_PATH_NOT_FOUND);
    return status < 0 ? nullptr : directory;
  }
  static HANDLE WINAPI CreateBoundary(LPCWSTR, ULONG) { return &boundary; }
  static BOOL WINAPI AddSid(HANDLE*, PSID sid) {
    if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) ++boundSids;
    return TRUE;
  }
  static void WINAPI DeleteBoundary(HANDLE) {}
  static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR alias) {
    if (refuseWith) {
      ::SetLastError(refuseWith);
      return nullptr;
    }
    HANDLE made_ = Directory(alias, "NtCreateDirectoryObject");
    if (made_) ++made;
    return made_;
  }
  static HANDLE WINAPI Open(LPVOID, LPCWSTR alias) {
    HANDLE found = Directory(alias, "NtOpenDirectoryObject");
    if (found) ++opened;
    return found;
  }
  static BOOLEAN WINAPI Close(HANDLE space, ULONG) {
    ++closed;
    return ::CloseHandle(space);
  }
  static fw::PrivateNamespaceCalls Calls() {
    made = opened = closed = boundSids = 0;
    refuseWith = 0;
    fw::PrivateNamespaceCalls calls;
    calls.pCreateBoundaryDescriptorW = CreateBoundary;
    calls.pAddSIDToBoundaryDescriptor = AddSid;
    calls.pDeleteBoundaryDescriptor = DeleteBoundary;
    calls.pCreatePrivateNamespaceW = Create;
    calls.pOpenPrivateNamespaceW = Open;
    calls.pClosePrivateNamespace = Close;
    return calls;
  }
};

constexpr wchar_t kPlaced[] = L"FW_TOOL_guard_place_test";

// Any program can hold the plain name first (here a mutex of this process that no guard made,
// as a program without elevation would); with the administrators' namespace there, an elevated
// run is not stopped by it, and two elevated instances still exclude each other.
TEST(InstanceGuard, AnElevatedRunKeepsItsGuardInTheAdministratorsNamespace) {
  const fw::PrivateNamespaceCalls calls = FakeNamespace::Calls();
  fw::KernelHandle squatter(::CreateMutexW(nullptr, TRUE, kPlaced));
  ASSERT_TRUE(squatter);
  {
    fw::InstanceGuardHold first;
    const fw::InstanceGuardResult made = fw::AcquireInstanceGuard(kPlaced, true, calls, first);
    ASSERT_EQ(made.found, fw::InstanceGuard::kAcquired);
    EXPECT_EQ(made.place, fw::GuardPlace::kAdministratorsNamespace);
    EXPECT_FALSE(made.refused.Failed());
    EXPECT_EQ(FakeNamespace::boundSids, 1) << "the boundary names the Administrators group";
    fw::InstanceGuardHold second;
    EXPECT_EQ(fw::AcquireInstanceGuard(kPlaced, true, calls, second).found, fw::InstanceGuard::kOtherInstance);
    EXPECT_FALSE(second.Holds());
    EXPECT_EQ(FakeNamespace::opened, 1) << "the second found the first one's namespace";
    // Without elevation the plain name stands, and the squatter's mutex is another instance.
    fw::InstanceGuardHold plain;
    const fw::InstanceGuardResult found = fw::AcquireInstanceGuard(kPlaced, false, calls, plain);
    EXPECT_EQ(found.found, fw::InstanceGuard::kOtherInstance);
    EXPECT_EQ(found.place, fw::GuardPlace::kSessionName);
  }
  EXPECT_EQ(FakeNamespace::closed, 2) << "each namespace handle goes with its guard";
  squatter.Reset();

  // Nobody holds the plain name: the elevated run takes it too, so an instance started later
  // without elevation still finds another instance.
  fw::InstanceGuardHold elevated;
  ASSERT_EQ(fw::AcquireInstanceGuard(kPlaced, true, calls, elevated).found, fw::InstanceGuard::kAcquired);
  fw::KernelHandle later;
  EXPECT_EQ(fw::AcquireInstanceGuard(kPlaced, later).found, fw::InstanceGuard::kOtherInstance);
  later.Reset();
  elevated.Reset();
  fw::InstanceGuardHold again;  // given up, it can be had again: the relaunched copy
  EXPECT_EQ(fw::AcquireInstanceGuard(kPlaced, true, calls, again).found, fw::InstanceGuard::kAcquired);
}

// A system that has the calls but refuses the namespace, and one without them (Wine 8 exports
// CreateBoundaryDescriptorW alone): the session's name serves, and still keeps instances apart.
TEST(InstanceGuard, WithoutTheNamespaceThePlainNameStillExcludes) {
  fw::PrivateNamespaceCalls refusing = FakeNamespace::Calls();
  FakeNamespace::refuseWith = ERROR_ACCESS_DENIED;
  const fw::PrivateNamespaceCalls system = fw::SystemPrivateNamespaceCalls();
  struct Case {
    const char* what;
    const fw::PrivateNamespaceCalls* calls;
    bool elevated;
    const wchar_t* refusedStep;
  };
  const Case cases[] = {
      {"refused", &refusing, true, L"making the administrators' namespace"},
      {"not elevated", &refusing, false, nullptr},
      {"the system's calls", &system, true, nullptr},
  };
  for (const Case& c : cases) {
    if (c.calls == &system && system.Complete()) {
      std::printf("the system offers private namespaces: the elevated guard lies in one\n");
      continue;
    }
    fw::InstanceGuardHold first, second;
    const fw::InstanceGuardResult made = fw::AcquireInstanceGuard(kPlaced, c.elevated, *c.calls, first);
    ASSERT_EQ(made.found, fw::InstanceGuard::kAcquired) << c.what;
    EXPECT_EQ(made.place, fw::GuardPlace::kSessionName) << c.what;
    EXPECT_EQ(made.refused.strStep, c.refusedStep ? c.refusedStep : L"") << c.what;
    if (c.refusedStep) EXPECT_EQ(made.refused.systemError, DWORD(ERROR_ACCESS_DENIED)) << c.what;
    EXPECT_EQ(fw::AcquireInstanceGuard(kPlaced, c.elevated, *c.calls, second).found, fw::InstanceGuard::kOtherInstance)
        << c.what;
  }
  EXPECT_EQ(FakeNamespace::made, 0);
}

}  // namespace
