/* The program's load configuration, which GNU ld finds by this symbol's name and enters as
 * data directory 10 of the image (the MSVC linker's /DEPENDENTLOADFLAG has no switch in GNU
 * ld). Its one purpose: DependentLoadFlags, read by the loader of Windows 10 1607 and later,
 * makes the imports the loader resolves before wWinMain (and what they import in turn) come
 * from the system folder only, never from the program's own folder. The program runs elevated
 * from a Downloads or temporary folder, where anyone can leave a DLL.
 *
 * On x86-64, Size stops just past DependentLoadFlags. A loader reads no field beyond the stated
 * size, so the rest keeps its meaning of "not given": no security cookie (the CRT keeps its own),
 * no control-flow guard. On i686 the structure goes on through the SafeSEH fields, all zero, as
 * a linker writes them for an image without a handler table (/SAFESEH:NO): the x86 loader looks
 * there to validate exception handlers, and zeros say "no table", as without a load
 * configuration. Older loaders read only fields they know and ignore the flags. */
#include <stddef.h>
#include <stdint.h>

/* LOAD_LIBRARY_SEARCH_SYSTEM32 */
#define FW_DEPENDENT_LOAD_FLAGS 0x800u

/* The head of IMAGE_LOAD_CONFIG_DIRECTORY32/64 up to DependentLoadFlags (older MinGW headers
 * still call that field Reserved1), on i686 up to SEHandlerCount. The pointer-sized fields are
 * 32 or 64 bits with the image. */
typedef struct LoadConfigurationHead {
  uint32_t Size;
  uint32_t TimeDateStamp;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t GlobalFlagsClear;
  uint32_t GlobalFlagsSet;
  uint32_t CriticalSectionDefaultTimeout;
  uintptr_t DeCommitFreeBlockThreshold;
  uintptr_t DeCommitTotalFreeThreshold;
  uintptr_t LockPrefixTable;
  uintptr_t MaximumAllocationSize;
  uintptr_t VirtualMemoryThreshold;
#ifdef _WIN64
  uint64_t ProcessAffinityMask;
  uint32_t ProcessHeapFlags;
#else
  uint32_t ProcessHeapFlags;
  uint32_t ProcessAffinityMask;
#endif
  uint16_t CSDVersion;
  uint16_t DependentLoadFlags;
#ifndef _WIN64
  uint32_t EditList;
  uint32_t SecurityCookie;
  uint32_t SEHandlerTable;
  uint32_t SEHandlerCount;
#endif
} LoadConfigurationHead;

#ifdef _WIN64
_Static_assert(offsetof(LoadConfigurationHead, DependentLoadFlags) == 0x4E, "PE32+ layout");
_Static_assert(sizeof(LoadConfigurationHead) == 0x50, "PE32+ layout");
#else
_Static_assert(offsetof(LoadConfigurationHead, DependentLoadFlags) == 0x36, "PE32 layout");
_Static_assert(offsetof(LoadConfigurationHead, SEHandlerCount) == 0x44, "PE32 layout");
_Static_assert(sizeof(LoadConfigurationHead) == 0x48, "PE32 layout");
#endif

/* The C name; i686 symbols carry a leading underscore, so the linker sees __load_config_used
 * there, as it looks for. */
const LoadConfigurationHead _load_config_used = {
    .Size = sizeof(LoadConfigurationHead),
    .DependentLoadFlags = FW_DEPENDENT_LOAD_FLAGS,
};
