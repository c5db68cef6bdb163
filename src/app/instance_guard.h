// The single-instance guard: the mutex "FW_TOOL". Any program of any user can create a named
// object of the session first, and a guard it holds would stop every run. So an elevated run
// keeps its guard in a private namespace bound to the Administrators group, where only
// administrators can create objects, and its mutex lets only Administrators and SYSTEM open it.
#pragma once
#include <windows.h>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

// What creating the single-instance guard found.
enum class InstanceGuard {
  kAcquired,       // this is the only instance; the hold keeps the mutex
  kOtherInstance,  // the mutex exists already: another instance runs
  kUnavailable,    // no mutex could be made (the name is taken by another kind of object, or the
                   // system refused): whether another instance runs cannot be told
};

// Where the guard was made.
enum class GuardPlace {
  kSessionName,  // the session's shared names: not elevated, or no private namespaces
  kAdministratorsNamespace,
};

// What AcquireInstanceGuard found, with the causes it met, each taken at its call.
struct InstanceGuardResult {
  InstanceGuard found = InstanceGuard::kUnavailable;
  StepFailure failure;  // kUnavailable: the call that made no mutex, and its error; else empty
  GuardPlace place = GuardPlace::kSessionName;
  StepFailure refused;  // the namespace step the system refused, the session's name serving instead
};

// The private-namespace calls, looked up at run time: Windows before Vista and Wine (8.0 and
// 10.0 export CreateBoundaryDescriptorW alone) have none of them.
struct PrivateNamespaceCalls {
  HANDLE(WINAPI* pCreateBoundaryDescriptorW)(LPCWSTR name, ULONG flags) = nullptr;
  BOOL(WINAPI* pAddSIDToBoundaryDescriptor)(HANDLE* boundary, PSID sid) = nullptr;
  void(WINAPI* pDeleteBoundaryDescriptor)(HANDLE boundary) = nullptr;
  HANDLE(WINAPI* pCreatePrivateNamespaceW)(LPSECURITY_ATTRIBUTES security, LPVOID boundary, LPCWSTR alias) = nullptr;
  HANDLE(WINAPI* pOpenPrivateNamespaceW)(LPVOID boundary, LPCWSTR alias) = nullptr;
  BOOLEAN(WINAPI* pClosePrivateNamespace)(HANDLE ns, ULONG flags) = nullptr;
  // True when every one of them is there: one missing means none is used.
  bool Complete() const;
};

// The calls as kernel32 exports them.
PrivateNamespaceCalls SystemPrivateNamespaceCalls();

// The guard of one instance: the mutex, and the namespace that must stay open while it is held
// (a private namespace goes with its last handle, and a second instance would make a new one).
class InstanceGuardHold {
 public:
  InstanceGuardHold() = default;
  ~InstanceGuardHold() { Reset(); }
  InstanceGuardHold(const InstanceGuardHold&) = delete;
  InstanceGuardHold& operator=(const InstanceGuardHold&) = delete;
  bool Holds() const { return static_cast<bool>(m_mutex); }
  // Gives the guard up: the mutex first, then the namespace.
  void Reset();

 private:
  friend InstanceGuardResult AcquireInstanceGuard(const wchar_t*, bool, const PrivateNamespaceCalls&,
                                                  InstanceGuardHold&);
  KernelHandle m_mutex;
  KernelHandle m_sessionMutex;  // an elevated run's mutex of the plain name too, where it was free
  HANDLE m_namespace = nullptr;
  BOOLEAN(WINAPI* m_pClose)(HANDLE, ULONG) = nullptr;
};

// Creates the named mutex `name` without owning it and keeps it in `guard`. A mutex this process
// may not open (another instance started by another account or elevated) counts as another
// instance. kUnavailable carries CreateMutexW's error.
InstanceGuardResult AcquireInstanceGuard(const wchar_t* name, KernelHandle& guard);

// The guard of a run: not `elevated`, the mutex `name` of the session as above. Elevated, the
// mutex `name` inside the private namespace of the Administrators group (made, or opened when
// another elevated instance made it), opened only by Administrators and SYSTEM; a guard of that
// name in the session, held by any other program, does not count. The elevated run also takes
// the session's mutex of that name where it is free, so that an instance started later without
// elevation still finds it. Without the namespace calls (`calls` incomplete), or when the
// system refuses the namespace (`refused` then says which step failed and why), the session's
// name serves as before: the guard must still keep instances apart, and what a program holding
// that name first can do is stop the run, never steer it. `place` says which was used; `failure`
// of kUnavailable is the call that decided.
InstanceGuardResult AcquireInstanceGuard(const wchar_t* name, bool elevated, const PrivateNamespaceCalls& calls,
                                         InstanceGuardHold& hold);

}  // namespace fw
