// Where the loader looks for libraries: the process-wide search confined at start, and the
// folder of a scanner driver added to it while that driver is loaded.
//
// The loader functions that came with the Windows 7 loader update (KB2533623) are looked up in
// kernel32 at run time: a static import of any of them keeps FW.exe from starting at all on a
// Windows 7 without the update.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

using PFN_SetDefaultDllDirectories = BOOL(WINAPI*)(DWORD flags);
using PFN_AddDllDirectory = void*(WINAPI*)(const wchar_t* folder);
using PFN_RemoveDllDirectory = BOOL(WINAPI*)(void* cookie);
using PFN_SetSearchPathMode = BOOL(WINAPI*)(DWORD flags);

// The loader functions of this system; null where it lacks one.
struct DllSearchFunctions {
  PFN_SetDefaultDllDirectories pSetDefaultDllDirectories = nullptr;
  PFN_AddDllDirectory pAddDllDirectory = nullptr;
  PFN_RemoveDllDirectory pRemoveDllDirectory = nullptr;
  PFN_SetSearchPathMode pSetSearchPathMode = nullptr;

  // Looked up once in the loaded kernel32.
  static const DllSearchFunctions& OfThisSystem();
  // Folders can be added to the search for one library's lifetime.
  bool CanAddFolders() const { return pAddDllDirectory && pRemoveDllDirectory; }
};

// The search every later load of the process gets, whoever asks (the tool, or a driver loading
// its helpers by bare name): the system folder and the folders added while a driver is loaded.
// Never the tool's own folder: after self-extraction it runs from the temporary folder, where
// anyone could have left a DLL; nor the current folder.
inline constexpr DWORD kProcessDllSearch = LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS;

enum class DllSearchSetting {
  kConfined,        // kProcessDllSearch is the process's search
  kLegacyFallback,  // no loader update: current folder out of the search, safe search mode
  kFailed,          // the system refused the setting
};

// Called first thing at start. On kFailed, `systemError` (when given) receives the error of the
// call the system refused, taken right after it.
DllSearchSetting ConfineDllSearch(const DllSearchFunctions& functions = DllSearchFunctions::OfThisSystem(),
                                  DWORD* systemError = nullptr);

// A folder in the process's library search for the object's lifetime. Without the loader
// update the single SetDllDirectoryW slot is used: held by one folder at a time (a second
// folder then gets no place, IsAdded false), given back as L"" when its last holder goes.
class CDllSearchFolder {
 public:
  CDllSearchFolder() = default;
  CDllSearchFolder(const std::wstring& folder, const DllSearchFunctions& functions);
  ~CDllSearchFolder();
  CDllSearchFolder(const CDllSearchFolder&) = delete;
  CDllSearchFolder& operator=(const CDllSearchFolder&) = delete;
  CDllSearchFolder(CDllSearchFolder&& other) noexcept;
  CDllSearchFolder& operator=(CDllSearchFolder&& other) noexcept;

  bool IsAdded() const { return m_pCookie != nullptr || m_bHoldsSlot; }
  void Reset();

 private:
  PFN_RemoveDllDirectory m_pRemove = nullptr;
  void* m_pCookie = nullptr;
  bool m_bHoldsSlot = false;
};

// The folder part of a full path, without its trailing backslash (a drive's root keeps it);
// empty when there is none.
std::wstring FolderOfPath(const std::wstring& path);

}  // namespace fw
