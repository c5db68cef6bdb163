#include "journal/journal_file.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <utility>

#include "journal/journal_folder_acl.h"
#include "journal/journal_line.h"
#include "win/clock.h"
#include "win/file_system.h"
#include "win/handles.h"

namespace fw {
namespace {

constexpr int kOpenAttempts = 20;  // another instance may be writing its line right now
constexpr std::uint32_t kOpenRetryMs = 10;

// True for a plain folder (`kind` FILE_ATTRIBUTE_DIRECTORY) or a plain file (`kind` 0): no
// junction, no symbolic link.
bool IsPlain(DWORD attributes, DWORD kind) {
  return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == kind;
}

// What the handle opened is plain, and so is what its path names: a link made outside the system
// (one Wine shows from its host) may be opened as what it points to, whatever the open asks.
bool IsPlain(const FileHandle& handle, const std::wstring& path, DWORD kind) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      !IsPlain(tag.FileAttributes, kind))
    return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && IsPlain(attributes, kind);
}

// A file with no other name: a hard link made by the user to a file elsewhere (one the user may
// not change) would let an elevated run append to or cut that file.
bool HasOneName(const FileHandle& handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(handle.Get(), &information) && information.nNumberOfLinks == 1;
}

// The journal folder's descriptor for an elevated run, converted by the system.
class JournalSecurity {
 public:
  bool Build() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(JournalFolderDescriptorText().c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
      return false;
    m_descriptor.Reset(descriptor);
    m_attributes = {sizeof m_attributes, descriptor, FALSE};
    return true;
  }
  const SECURITY_ATTRIBUTES* Attributes() const { return m_descriptor ? &m_attributes : nullptr; }
  // Sets the owner and the protected list on what `handle` opened (it needs WRITE_OWNER and
  // WRITE_DAC): whoever made it before, from now on only administrators change it.
  bool SetOn(const FileHandle& handle) const {
    PSID owner = nullptr;
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    const PSECURITY_DESCRIPTOR descriptor = m_attributes.lpSecurityDescriptor;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present)
      return false;
    const DWORD error =
        ::SetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                          owner, nullptr, list, nullptr);
    ::SetLastError(error);
    return error == ERROR_SUCCESS;
  }

 private:
  LocalMemory m_descriptor;
  SECURITY_ATTRIBUTES m_attributes{};
};

// Fails the step with `error` as the last error.
bool Fail(std::uint32_t error) {
  ::SetLastError(error);
  return false;
}

// The journal's folder inside the held root, made when missing, opened as itself and held
// without delete sharing while the line is written, so it cannot be renamed or swapped meanwhile.
bool OpenJournalFolder(const FileHandle& root, const std::wstring& folderPath, const JournalSecurity* security,
                       FileHandle& folder) {
  const DWORD access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                       (security ? READ_CONTROL | WRITE_DAC | WRITE_OWNER : 0);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const SECURITY_ATTRIBUTES* attributes = security ? security->Attributes() : nullptr;
  auto error = fs::OpenInPastTheSeam(root.Get(), kJournalFolderName, access, share, attributes,
                                     fs::EntryDisposition::kCreate, fs::EntryKind::kFolder, folder);
  const bool made = !error;
  if (error == ERROR_ALREADY_EXISTS)
    error = fs::OpenInPastTheSeam(root.Get(), kJournalFolderName, access, share, nullptr, fs::EntryDisposition::kOpen,
                                  fs::EntryKind::kFolder, folder);
  if (error) return Fail(error);
  if (!IsPlain(folder, folderPath, FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_REPARSE_TAG_MISMATCH);
  return made || !security || security->SetOn(folder);
}

// The journal file itself inside the held folder, never what a link of its name points to, nor a
// file with another name.
bool OpenJournal(const FileHandle& folder, const std::wstring& path, const JournalSecurity* security,
                 FileHandle& file) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE | (security ? READ_CONTROL | WRITE_DAC | WRITE_OWNER : 0);
  for (int attempt = 0;; ++attempt) {
    const auto error = fs::OpenInPastTheSeam(folder.Get(), kJournalFileName, access, FILE_SHARE_READ,
                                             security ? security->Attributes() : nullptr,
                                             fs::EntryDisposition::kOpenOrCreate, fs::EntryKind::kFile, file);
    if (!error) break;
    if (error != ERROR_SHARING_VIOLATION || attempt + 1 >= kOpenAttempts) return Fail(error);
    ActiveClock().Sleep(kOpenRetryMs);
  }
  if (!IsPlain(file, path, 0) || !HasOneName(file)) return Fail(ERROR_REPARSE_TAG_MISMATCH);
  return !security || security->SetOn(file);
}

bool WriteAll(const FileHandle& file, std::string_view bytes) {
  DWORD written = 0;
  return bytes.empty() || (::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                           written == bytes.size());
}

// Keeps the newest half of a journal that would outgrow its cap, then appends the line.
bool AppendCapped(const FileHandle& file, const std::string& line) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return false;
  const auto length = static_cast<unsigned long long>(size.QuadPart);
  if (length + line.size() > kJournalCapBytes) {
    // Only the newest cap's worth can matter for what is kept.
    const auto readLength = static_cast<DWORD>(std::min<unsigned long long>(length, kJournalCapBytes));
    LARGE_INTEGER from{};
    from.QuadPart = static_cast<LONGLONG>(length - readLength);
    std::string content(readLength, '\0');
    DWORD read = 0;
    if (!::SetFilePointerEx(file.Get(), from, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.Get(), content.data(), readLength, &read, nullptr) || read != readLength)
      return false;
    const std::string kept(JournalKeptTail(content, line.size(), kJournalCapBytes));
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !WriteAll(file, kept) ||
        !::SetEndOfFile(file.Get()))
      return false;
  }
  const LARGE_INTEGER none{};
  return ::SetFilePointerEx(file.Get(), none, nullptr, FILE_END) && WriteAll(file, line);
}

}  // namespace

bool AppendJournalLineIn(const std::wstring& root, bool elevated, const std::string& line) {
  JournalSecurity security;
  if (elevated && !security.Build()) return false;
  const JournalSecurity* protection = elevated ? &security : nullptr;
  // The journal's files stay out of the file-system seam: it reports what the seam makes fail.
  const FileHandle rootHandle(::CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!rootHandle) return false;
  const std::wstring folderPath = root + L"\\" + kJournalFolderName;
  FileHandle folder, file;
  return OpenJournalFolder(rootHandle, folderPath, protection, folder) &&
         OpenJournal(folder, folderPath + L"\\" + kJournalFileName, protection, file) && AppendCapped(file, line);
}

}  // namespace fw
