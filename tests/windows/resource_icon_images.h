// The RT_ICON images of a program as the system's resource loader gives them, for tests that
// check what an icon replacement wrote.
#pragma once
#include <windows.h>

#include <vector>

#include "win/handles.h"

namespace fw::test {

inline BOOL CALLBACK CollectIconImage(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  HRSRC found = ::FindResourceW(module, name, type);
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  if (data)
    reinterpret_cast<std::vector<std::vector<char>>*>(param)->emplace_back(data,
                                                                           data + ::SizeofResource(module, found));
  return TRUE;
}

// Every RT_ICON image of an executable, in the loader's order; nothing when it cannot be loaded.
inline std::vector<std::vector<char>> ResourceIcons(const std::wstring& exe) {
  std::vector<std::vector<char>> icons;
  LibraryHandle module(
      ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return icons;
  ::EnumResourceNamesW(module.Get(), MAKEINTRESOURCEW(3), CollectIconImage, LONG_PTR(&icons));
  return icons;
}

}  // namespace fw::test
