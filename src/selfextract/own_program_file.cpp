#include "selfextract/own_program_file.h"

#include <windows.h>

#include "pe/image_size.h"
#include "win/file_system.h"
#include "win/last_call_failure.h"

namespace fw {

StepFailure OpenOwnProgramFile(const std::wstring& path, OwnProgramFile& own) {
  own = {};
  own.strPath = path;
  if (const auto error =
          fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, own.file))
    return StepFailure(L"the updater's own file could not be opened", error);
  return ReadProgramLayout(own.file.Get(), own.layout);
}

StepFailure CheckIsRunningImage(const OwnProgramFile& own, const void* runningImage) {
  using AreMappedFilesTheSame = LONG(NTAPI*)(PVOID, PVOID);
  // Looked up, not imported: ntdll is in every process, and a system without the call is refused.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto same = ntdll ? reinterpret_cast<AreMappedFilesTheSame>(
                                reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtAreMappedFilesTheSame")))
                          : nullptr;
  if (!same || !runningImage)
    return StepFailure(L"the updater's file cannot be compared with the running program", ERROR_PROC_NOT_FOUND);
  const KernelHandle mapping(::CreateFileMappingW(own.file.Get(), nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr));
  if (!mapping) return LastCallFailure(L"the updater's file could not be mapped as a program image to compare it");
  const MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return LastCallFailure(L"the updater's file could not be mapped as a program image to compare it");
  constexpr LONG kNotSameDevice = LONG(0xC00000D4);  // STATUS_NOT_SAME_DEVICE: two different files
  const LONG status = same(const_cast<void*>(runningImage), const_cast<void*>(view.Get()));
  if (status == 0) return {};
  if (status == kNotSameDevice)
    return StepFailure(L"the updater's file is no longer the file the running program was started from",
                       ERROR_BAD_EXE_FORMAT);
  return StepFailure(L"the updater's file could not be compared with the running program", ERROR_NOT_SAME_DEVICE);
}

const void* RunningImage() { return ::GetModuleHandleW(nullptr); }

}  // namespace fw
