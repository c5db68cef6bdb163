#include "package/own_program_file.h"

#include <windows.h>

#include "package/image_size.h"
#include "win/file_system.h"

namespace fw {

StepFailure OpenOwnProgramFile(const std::wstring& path, OwnProgramFile& own) {
  own = {};
  own.strPath = path;
  if (const auto error =
          fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, own.file))
    return StepFailure(L"the updater's own file could not be opened", error);
  return ReadProgramLayout(own.file.Get(), own.layout);
}

StepFailure CheckRunningCertificate(const OwnProgramFile& own, const std::optional<CertificateTable>& runningEntry) {
  if (!CarriesRunningCertificate(runningEntry, own.layout.securityEntry))
    return StepFailure(L"the updater's file no longer carries the certificate table of the running program",
                       ERROR_BAD_EXE_FORMAT);
  return {};
}

std::optional<CertificateTable> RunningImageSecurityEntry() {
  const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
  if (!base) return std::nullopt;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // The headers are mapped whole (SizeOfHeaders bytes), the security directory among them.
  return ReadSecurityEntry(base, nt->OptionalHeader.SizeOfHeaders);
}

}  // namespace fw
