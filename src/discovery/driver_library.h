// One load cycle of a scanner driver library: loaded by its full path, exports resolved by
// name, unloaded when the object goes (on every path).
#pragma once
#include <string>

#include "discovery/driver_interface.h"
#include "win/handles.h"

namespace fw {

class CDriverLibrary {
 public:
  // False when the library cannot be loaded. Its own dependencies are searched beside it and
  // in the system folder only.
  bool Load(const std::wstring& path);
  bool IsLoaded() const { return m_library.IsValid(); }
  // Null pointers for missing exports (all null before a successful Load).
  const DriverExports& Exports() const { return m_exports; }
  void Unload();

 private:
  LibraryHandle m_library;
  DriverExports m_exports;
};

}  // namespace fw
