// RAII owners of Win32 handles and GDI device contexts. Each owner knows its own "invalid" value: file handles use
// INVALID_HANDLE_VALUE, most other kernel handles use null.
#pragma once
#include <windows.h>

#include <utility>

namespace fw {

template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;
  UniqueHandle() = default;
  explicit UniqueHandle(Value value) : m_value(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : m_value(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  Value Get() const { return m_value; }
  bool IsValid() const { return m_value != Traits::Invalid(); }
  explicit operator bool() const { return IsValid(); }
  Value Release() { return std::exchange(m_value, Traits::Invalid()); }
  void Reset(Value value = Traits::Invalid()) {
    if (IsValid()) Traits::Close(m_value);
    m_value = value;
  }

 private:
  Value m_value = Traits::Invalid();
};

struct FileHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { ::CloseHandle(v); }
};
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::CloseHandle(v); }
};
struct FindHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { ::FindClose(v); }
};
struct MappedViewTraits {
  using Value = const void*;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::UnmapViewOfFile(v); }
};
struct LibraryTraits {
  using Value = HMODULE;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::FreeLibrary(v); }
};
struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::DeleteObject(v); }
};
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::LocalFree(v); }
};

struct MemoryDcTraits {
  using Value = HDC;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::DeleteDC(v); }
};

struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::RegCloseKey(v); }
};

using FileHandle = UniqueHandle<FileHandleTraits>;      // CreateFileW, CreateToolhelp32Snapshot
using KernelHandle = UniqueHandle<KernelHandleTraits>;  // mappings, mutexes, threads, processes
using FindHandle = UniqueHandle<FindHandleTraits>;      // FindFirstFileW
using MappedView = UniqueHandle<MappedViewTraits>;      // MapViewOfFile
using LibraryHandle = UniqueHandle<LibraryTraits>;      // LoadLibraryW
using GdiObject = UniqueHandle<GdiObjectTraits>;        // fonts, brushes, bitmaps
using LocalMemory = UniqueHandle<LocalMemoryTraits>;    // CommandLineToArgvW and friends
using MemoryDc = UniqueHandle<MemoryDcTraits>;          // CreateCompatibleDC
using RegistryKey = UniqueHandle<RegistryKeyTraits>;    // RegOpenKeyExW

// A window's device context (GetDC), given back with ReleaseDC; null window: the screen.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_hWnd(window), m_hDC(::GetDC(window)) {}
  ~WindowDc() {
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return m_hDC; }

 private:
  HWND m_hWnd;
  HDC m_hDC;
};

// Selects a GDI object into a DC for the scope and puts the previous one back, so the object is
// no longer selected when its owner deletes it.
class SelectionScope {
 public:
  SelectionScope(HDC dc, HGDIOBJ object) : m_hDC(dc), m_hPrevious(::SelectObject(dc, object)) {}
  ~SelectionScope() {
    if (Ok()) ::SelectObject(m_hDC, m_hPrevious);
  }
  SelectionScope(const SelectionScope&) = delete;
  SelectionScope& operator=(const SelectionScope&) = delete;
  bool Ok() const { return m_hPrevious != nullptr && m_hPrevious != HGDI_ERROR; }

 private:
  HDC m_hDC;
  HGDIOBJ m_hPrevious;
};

}  // namespace fw
