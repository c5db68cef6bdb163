// The accessibility and COM functions the tool's own accessible objects need, from the system
// folder's oleacc, oleaut32 and ole32, loaded on first use and kept for the process (the tool
// imports no library that is not a known system one).
#pragma once
#include <windows.h>
#include <oleacc.h>

namespace fw {

struct AccessibilityFunctions {
  using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  using SysAllocStringFn = BSTR(WINAPI*)(const OLECHAR*);
  using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
  using CoUninitializeFn = void(WINAPI*)();

  LresultFromObjectFn lresultFromObject = nullptr;
  CreateStdAccessibleObjectFn createStdAccessibleObject = nullptr;
  SysAllocStringFn sysAllocString = nullptr;
  CoInitializeExFn coInitializeEx = nullptr;
  CoUninitializeFn coUninitialize = nullptr;

  bool Usable() const {
    return lresultFromObject && createStdAccessibleObject && sysAllocString && coInitializeEx && coUninitialize;
  }
};

// Null members when a library or function is missing.
const AccessibilityFunctions& Accessibility();

// COM on the calling thread (a single-threaded apartment), which handing an object to a client
// needs: either kept by the thread's owner already, or started here and ended by the thread's
// AccessibleObjectsApartment. False when COM cannot be had here, or when the thread has no such
// scope to end what would be started.
bool EnsureComOnThisThread();

// Scope of a window thread that hands accessible objects to clients. COM started on the thread
// for them is ended by the outermost scope, on the thread itself once its windows are gone: a
// client still holding an object then gets "disconnected" at once. (Ended from a thread-exit
// destructor instead, it would run under the loader lock, and a client's next call waited on
// an apartment whose thread had gone.)
class AccessibleObjectsApartment {
 public:
  AccessibleObjectsApartment();
  ~AccessibleObjectsApartment();
  AccessibleObjectsApartment(const AccessibleObjectsApartment&) = delete;
  AccessibleObjectsApartment& operator=(const AccessibleObjectsApartment&) = delete;
};

}  // namespace fw
