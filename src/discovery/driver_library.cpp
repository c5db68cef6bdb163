#include "discovery/driver_library.h"

#include <utility>

namespace fw {

namespace {
template <typename Function>
Function Resolve(HMODULE library, const char* name) {
  // GetProcAddress gives a generic pointer; the typed declarations fix what it really is.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}
}  // namespace

StepFailure CDriverLibrary::Load(const std::wstring& path, const DllSearchFunctions& functions) {
  Unload();
  // Scanner drivers commonly ship several libraries in their folder and load them by bare name
  // at run time: the folder joins the search before the load, for the library's lifetime.
  CDllSearchFolder folder(FolderOfPath(path), functions);
  // The library's own imports: its folder, the added folders and the system folder; not the
  // application folder (which LOAD_LIBRARY_SEARCH_DEFAULT_DIRS would add). Without the loader
  // update these flags do not exist: the altered search puts the library's folder first there.
  const DWORD flags =
      functions.CanAddFolders() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | kProcessDllSearch : LOAD_WITH_ALTERED_SEARCH_PATH;
  LibraryHandle library(::LoadLibraryExW(path.c_str(), nullptr, flags));
  if (!library) {
    const DWORD error = ::GetLastError();  // taken before the step's words are made
    return StepFailure(L"load the driver", error);
  }
  const HMODULE module = library.Get();
  m_exports.pInitializeDriver = Resolve<PFN_InitializeDriver>(module, kInitializeDriverName);
  m_exports.pInitializeScanner = Resolve<PFN_InitializeScanner>(module, kInitializeScannerName);
  m_exports.pTerminateDriver = Resolve<PFN_TerminateDriver>(module, kTerminateDriverName);
  m_exports.pGetScannerAbilityEx = Resolve<PFN_GetScannerAbilityEx>(module, kGetScannerAbilityExName);
  m_exports.pGeneralOperation = Resolve<PFN_GeneralOperation>(module, kGeneralOperationName);
  m_folder = std::move(folder);
  m_library = std::move(library);
  return {};
}

void CDriverLibrary::Unload() {
  m_exports = DriverExports{};
  m_library.Reset();
  m_folder.Reset();
}

}  // namespace fw
