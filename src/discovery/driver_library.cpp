#include "discovery/driver_library.h"

namespace fw {

namespace {
template <typename Function>
Function Resolve(HMODULE library, const char* name) {
  // GetProcAddress gives a generic pointer; the typed declarations fix what it really is.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}
}  // namespace

bool CDriverLibrary::Load(const std::wstring& path) {
  Unload();
  // Full path only: the library's own dependencies may lie beside it, anything else comes from
  // the system folder (never the current or the tool's own folder).
  m_library.Reset(::LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!m_library) return false;
  HMODULE library = m_library.Get();
  m_exports.pInitializeDriver = Resolve<PFN_InitializeDriver>(library, kInitializeDriverName);
  m_exports.pInitializeScanner = Resolve<PFN_InitializeScanner>(library, kInitializeScannerName);
  m_exports.pTerminateDriver = Resolve<PFN_TerminateDriver>(library, kTerminateDriverName);
  m_exports.pGetScannerAbilityEx = Resolve<PFN_GetScannerAbilityEx>(library, kGetScannerAbilityExName);
  m_exports.pGeneralOperation = Resolve<PFN_GeneralOperation>(library, kGeneralOperationName);
  return true;
}

void CDriverLibrary::Unload() {
  m_exports = DriverExports{};
  m_library.Reset();
}

}  // namespace fw
