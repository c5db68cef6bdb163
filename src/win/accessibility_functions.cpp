#include "win/accessibility_functions.h"

#include "win/handles.h"
#include "win/message_pump.h"

namespace fw {

namespace {

template <typename Fn>
Fn Lookup(const LibraryHandle& library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), name)));
}

struct LoadedAccessibility {
  LibraryHandle oleacc, oleaut32, ole32;
  AccessibilityFunctions functions;
  LoadedAccessibility() {
    oleacc.Reset(::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    oleaut32.Reset(::LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    ole32.Reset(::LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    functions.lresultFromObject = Lookup<AccessibilityFunctions::LresultFromObjectFn>(oleacc, "LresultFromObject");
    functions.createStdAccessibleObject =
        Lookup<AccessibilityFunctions::CreateStdAccessibleObjectFn>(oleacc, "CreateStdAccessibleObject");
    functions.sysAllocString = Lookup<AccessibilityFunctions::SysAllocStringFn>(oleaut32, "SysAllocString");
    functions.coInitializeEx = Lookup<AccessibilityFunctions::CoInitializeExFn>(ole32, "CoInitializeEx");
    functions.coUninitialize = Lookup<AccessibilityFunctions::CoUninitializeFn>(ole32, "CoUninitialize");
  }
};

// The calling thread's apartment scopes, and whether COM was started here for them.
struct ThreadCom {
  int scopes = 0;
  bool started = false;
};
thread_local ThreadCom t_com;

}  // namespace

const AccessibilityFunctions& Accessibility() {
  static const LoadedAccessibility loaded;
  return loaded.functions;
}

bool EnsureComOnThisThread() {
  if (t_com.started) return true;
  const AccessibilityFunctions& functions = Accessibility();
  if (!functions.Usable()) return false;
  const HRESULT result = functions.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (result == S_OK) {
    if (t_com.scopes > 0) return t_com.started = true;
    functions.coUninitialize();  // nothing on this thread would end it
    return false;
  }
  if (result == S_FALSE) {
    functions.coUninitialize();  // the thread's owner keeps COM; this call is balanced
    return true;
  }
  // Kept by the thread's owner in another apartment: objects can be handed out all the same.
  return result == RPC_E_CHANGED_MODE;
}

AccessibleObjectsApartment::AccessibleObjectsApartment() { ++t_com.scopes; }

AccessibleObjectsApartment::~AccessibleObjectsApartment() {
  if (--t_com.scopes > 0 || !t_com.started) return;
  t_com.started = false;
  // A client's call that reached the apartment as its windows closed waits in the thread's
  // queue: answered here (the objects say "disconnected"), it is not left waiting for ever.
  DispatchQueuedMessages();
  Accessibility().coUninitialize();
}

}  // namespace fw
