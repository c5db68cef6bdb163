// One load cycle of a scanner driver library: loaded by its full path, exports resolved by
// name, unloaded when the object goes (on every path).
#pragma once
#include <cstdint>
#include <string>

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

  // False when the library cannot be loaded. While it is loaded its own folder is in the
  // process's library search, so the helpers a driver loads by bare name are found there;
  // everything else comes from the system folder, never from the tool's own folder.
  bool Load(const std::wstring& path) { return Load(path, DllSearchFunctions::OfThisSystem()); }
  // The same with the loader functions given (a system without the loader update).
  bool Load(const std::wstring& path, const DllSearchFunctions& functions);
  // The system error of the last failed Load, taken at the load itself (before the search
  // folder is taken out again); 0 after a successful one.
  std::uint32_t LoadError() const { return m_loadError; }
  // Null pointers for missing exports (all null before a successful Load).
  const DriverExports& Exports() const { return m_exports; }
  // Frees the library, then takes its folder out of the search.
  void Unload();

 private:
  DriverExports m_exports;
  CDllSearchFolder m_folder;
  LibraryHandle m_library;
  std::uint32_t m_loadError = 0;
};

}  // namespace fw
