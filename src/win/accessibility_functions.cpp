#include "win/accessibility_functions.h"

#include "win/handles.h"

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

// Balances a successful CoInitializeEx when the thread ends.
struct ThreadCom {
  bool initialised = false;
  bool usable = false;
  ~ThreadCom() {
    if (initialised) Accessibility().coUninitialize();
  }
};

}  // namespace

const AccessibilityFunctions& Accessibility() {
  static const LoadedAccessibility loaded;
  return loaded.functions;
}

bool EnsureComOnThisThread() {
  thread_local ThreadCom com;
  if (com.initialised || com.usable) return true;
  const AccessibilityFunctions& functions = Accessibility();
  if (!functions.Usable()) return false;
  const HRESULT result = functions.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) {
    com.initialised = true;  // S_OK or S_FALSE: both are balanced
    return true;
  }
  // Already in another apartment: objects can be handed out all the same.
  com.usable = result == RPC_E_CHANGED_MODE;
  return com.usable;
}

}  // namespace fw
