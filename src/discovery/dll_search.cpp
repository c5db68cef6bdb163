#include "discovery/dll_search.h"

#include <mutex>
#include <utility>

namespace fw {

namespace {
template <typename Function>
Function Kernel32Function(HMODULE kernel32, const char* name) {
  if (!kernel32) return nullptr;
  // GetProcAddress gives a generic pointer; the typed declarations fix what it really is.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

// The process's one SetDllDirectoryW folder, shared by the drivers loaded at a time.
struct SetDllDirectorySlot {
  std::mutex mutex;
  std::wstring strFolder;
  int nHolders = 0;
};

SetDllDirectorySlot& TheSlot() {
  static SetDllDirectorySlot slot;
  return slot;
}

bool TakeSlot(const std::wstring& folder) {
  SetDllDirectorySlot& slot = TheSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.nHolders > 0) {
    if (slot.strFolder != folder) return false;  // another driver's folder holds it meanwhile
    ++slot.nHolders;
    return true;
  }
  if (!::SetDllDirectoryW(folder.c_str())) return false;
  slot.strFolder = folder;
  slot.nHolders = 1;
  return true;
}

void GiveBackSlot() {
  SetDllDirectorySlot& slot = TheSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (--slot.nHolders > 0) return;
  slot.strFolder.clear();
  // Back to the start-up setting of a system without the loader update: the current folder
  // stays out of the search.
  ::SetDllDirectoryW(L"");
}
}  // namespace

const DllSearchFunctions& DllSearchFunctions::OfThisSystem() {
  static const DllSearchFunctions functions = [] {
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    DllSearchFunctions found;
    found.pSetDefaultDllDirectories =
        Kernel32Function<PFN_SetDefaultDllDirectories>(kernel32, "SetDefaultDllDirectories");
    found.pAddDllDirectory = Kernel32Function<PFN_AddDllDirectory>(kernel32, "AddDllDirectory");
    found.pRemoveDllDirectory = Kernel32Function<PFN_RemoveDllDirectory>(kernel32, "RemoveDllDirectory");
    found.pSetSearchPathMode = Kernel32Function<PFN_SetSearchPathMode>(kernel32, "SetSearchPathMode");
    return found;
  }();
  return functions;
}

DllSearchSetting ConfineDllSearch(const DllSearchFunctions& functions, DWORD* systemError) {
  const auto refused = [systemError] {
    if (systemError) *systemError = ::GetLastError();
    return false;
  };
  if (functions.pSetDefaultDllDirectories)
    return functions.pSetDefaultDllDirectories(kProcessDllSearch) || refused() ? DllSearchSetting::kConfined
                                                                              : DllSearchSetting::kFailed;
  // Windows 7 without its loader update: the tool's own folder cannot be taken out of the
  // search there, which is why the functions above are preferred. What the older loader offers:
  // an empty DLL directory takes the current folder out of LoadLibrary's search, and safe search
  // mode, kept for the life of the process, moves it behind the system folders for SearchPathW.
  // Without SetSearchPathMode (older still) the first step stands alone.
  bool confined = ::SetDllDirectoryW(L"") != FALSE || refused();
  if (functions.pSetSearchPathMode &&
      !functions.pSetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT))
    confined = refused();
  return confined ? DllSearchSetting::kLegacyFallback : DllSearchSetting::kFailed;
}

CDllSearchFolder::CDllSearchFolder(const std::wstring& folder, const DllSearchFunctions& functions) {
  if (folder.empty()) return;
  if (functions.CanAddFolders()) {
    m_pCookie = functions.pAddDllDirectory(folder.c_str());
    if (m_pCookie) m_pRemove = functions.pRemoveDllDirectory;
    return;
  }
  m_bHoldsSlot = TakeSlot(folder);
}

CDllSearchFolder::~CDllSearchFolder() { Reset(); }

CDllSearchFolder::CDllSearchFolder(CDllSearchFolder&& other) noexcept
    : m_pRemove(std::exchange(other.m_pRemove, nullptr)),
      m_pCookie(std::exchange(other.m_pCookie, nullptr)),
      m_bHoldsSlot(std::exchange(other.m_bHoldsSlot, false)) {}

CDllSearchFolder& CDllSearchFolder::operator=(CDllSearchFolder&& other) noexcept {
  if (this != &other) {
    Reset();
    m_pRemove = std::exchange(other.m_pRemove, nullptr);
    m_pCookie = std::exchange(other.m_pCookie, nullptr);
    m_bHoldsSlot = std::exchange(other.m_bHoldsSlot, false);
  }
  return *this;
}

void CDllSearchFolder::Reset() {
  if (m_pCookie && m_pRemove) m_pRemove(m_pCookie);
  m_pCookie = nullptr;
  m_pRemove = nullptr;
  if (m_bHoldsSlot) GiveBackSlot();
  m_bHoldsSlot = false;
}

std::wstring FolderOfPath(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash == 0) return {};
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);  // a drive's root keeps its backslash
  return path.substr(0, slash);
}

}  // namespace fw
