// One load cycle of a scanner driver library: loaded by its full path, exports resolved by
// name, unloaded when the object goes (on every path).
#pragma once
#include <string>

#include "base/step_failure.h"
#include "discovery/dll_search.h"
#include "discovery/driver_interface.h"
#include "win/handles.h"

namespace fw {

class CDriverLibrary {
 public:
  CDriverLibrary() = default;
  ~CDriverLibrary() { Unload(); }
  CDriverLibrary(const CDriverLibrary&) = delete;
  CDriverLibrary& operator=(const CDriverLibrary&) = delete;

  // Nothing failed when the library is loaded; else the step "load the driver" with the system
  // error of the load itself, taken before the search folder is taken out again. While it is
  // loaded its own folder is in the process's library search, so the helpers a driver loads by
  // bare name are found there; everything else comes from the system folder, never from the
  // tool's own folder.
  StepFailure Load(const std::wstring& path) { return Load(path, DllSearchFunctions::OfThisSystem()); }
  // The same with the loader functions given (a system without the loader update).
  StepFailure Load(const std::wstring& path, const DllSearchFunctions& functions);
  // Null pointers for missing exports (all null before a successful Load).
  const DriverExports& Exports() const { return m_exports; }
  // Frees the library, then takes its folder out of the search.
  void Unload();

 private:
  DriverExports m_exports;
  CDllSearchFolder m_folder;
  LibraryHandle m_library;
};

}  // namespace fw
