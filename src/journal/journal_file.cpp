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
#include "win/last_call_failure.h"

namespace fw {
namespace {

constexpr int kOpenAttempts = 20;  // another instance may be writing its line right now
constexpr std::uint32_t kOpenRetryMs = 10;

// The journal's own file calls stay out of the file-system seam (src/win/file_system.h): the
// journal reports the failures the seam makes, and a line about one must neither fail with it nor
// be written through the call that failed. So each call here is made directly, and its error is
// captured at the call and returned with the step, as the seam's functions do. A failure of the
// journal's own is never journaled (that line would go the same way): the caller passes it to the
// debugger output.

// The error of a call that has just failed, for a step that answers with its error alone (0:
// done): a failure that set none still counts as one.
std::uint32_t LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

// True for a plain folder (`kind` FILE_ATTRIBUTE_DIRECTORY) or a plain file (`kind` 0): no
// junction, no symbolic link.
bool IsPlain(DWORD attributes, DWORD kind) {
  return !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == kind;
}

// What the handle opened is plain, and so is what its path names: a link made outside the system
// (one Wine shows from its host) may be opened as what it points to, whatever the open asks.
// `what` names it in the step ("the journal folder").
StepFailure CheckPlain(const FileHandle& handle, const std::wstring& path, DWORD kind, const std::wstring& what) {
  const StepFailure notPlain(what + L" is a link, or not of its kind", ERROR_REPARSE_TAG_MISMATCH);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &tag, sizeof tag))
    return LastCallFailure(L"read the attributes of ", what);
  if (!IsPlain(tag.FileAttributes, kind)) return notPlain;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastCallFailure(L"read the attributes of ", what);
  return IsPlain(attributes, kind) ? StepFailure() : notPlain;
}

// A file with no other name: a hard link made by the user to a file elsewhere (one the user may
// not change) would let an elevated run append to or cut that file.
StepFailure CheckOneName(const FileHandle& handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle.Get(), &information))
    return LastCallFailure(L"read the journal file's links");
  if (information.nNumberOfLinks != 1)
    return StepFailure(L"the journal file has another name", ERROR_REPARSE_TAG_MISMATCH);
  return {};
}

// The journal folder's descriptor for an elevated run, converted by the system.
class JournalSecurity {
 public:
  StepFailure Build() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(JournalFolderDescriptorText().c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
      return LastCallFailure(L"make the journal folder's security descriptor");
    m_descriptor.Reset(descriptor);
    m_attributes = {sizeof m_attributes, descriptor, FALSE};
    return {};
  }
  const SECURITY_ATTRIBUTES* Attributes() const { return m_descriptor ? &m_attributes : nullptr; }
  // Sets the owner and the protected list on what `handle` opened (it needs WRITE_OWNER and
  // WRITE_DAC): whoever made it before, from now on only administrators change it.
  StepFailure SetOn(const FileHandle& handle, const std::wstring& what) const {
    PSID owner = nullptr;
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    const PSECURITY_DESCRIPTOR descriptor = m_attributes.lpSecurityDescriptor;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted))
      return LastCallFailure(L"read the journal folder's security descriptor");
    if (!present) return StepFailure(L"read the journal folder's security descriptor", ERROR_INVALID_SECURITY_DESCR);
    const DWORD error =
        ::SetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                          owner, nullptr, list, nullptr);
    if (error != ERROR_SUCCESS) return StepFailure(L"set the administrators' access list on " + what, error);
    return {};
  }

 private:
  LocalMemory m_descriptor;
  SECURITY_ATTRIBUTES m_attributes{};
};

// The journal's folder inside the held root, made when missing, opened as itself and held
// without delete sharing while the line is written, so it cannot be renamed or swapped meanwhile.
StepFailure OpenJournalFolder(const FileHandle& root, const std::wstring& folderPath, const JournalSecurity* security,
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
  if (error) return StepFailure(L"make or open the journal folder", error);
  if (StepFailure failure = CheckPlain(folder, folderPath, FILE_ATTRIBUTE_DIRECTORY, L"the journal folder");
      failure.Failed())
    return failure;
  if (made || !security) return {};
  return security->SetOn(folder, L"the journal folder");
}

// The journal file itself inside the held folder, never what a link of its name points to, nor a
// file with another name.
StepFailure OpenJournal(const FileHandle& folder, const std::wstring& path, const JournalSecurity* security,
                        FileHandle& file) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE | (security ? READ_CONTROL | WRITE_DAC | WRITE_OWNER : 0);
  for (int attempt = 0;; ++attempt) {
    const auto error = fs::OpenInPastTheSeam(folder.Get(), kJournalFileName, access, FILE_SHARE_READ,
                                             security ? security->Attributes() : nullptr,
                                             fs::EntryDisposition::kOpenOrCreate, fs::EntryKind::kFile, file);
    if (!error) break;
    if (error != ERROR_SHARING_VIOLATION || attempt + 1 >= kOpenAttempts)
      return StepFailure(L"open the journal file", error);
    ActiveClock().Sleep(kOpenRetryMs);
  }
  if (StepFailure failure = CheckPlain(file, path, 0, L"the journal file"); failure.Failed()) return failure;
  if (StepFailure failure = CheckOneName(file); failure.Failed()) return failure;
  if (!security) return {};
  return security->SetOn(file, L"the journal file");
}

std::uint32_t WriteAll(const FileHandle& file, std::string_view bytes) {
  if (bytes.empty()) return 0;
  DWORD written = 0;
  if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return LastError();
  return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

// Keeps the newest half of a journal that would outgrow its cap, then appends the line.
StepFailure AppendCapped(const FileHandle& file, const std::string& line) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return LastCallFailure(L"read the journal file's size");
  const auto length = static_cast<unsigned long long>(size.QuadPart);
  if (length + line.size() > kJournalCapBytes) {
    // Only the newest cap's worth can matter for what is kept.
    const auto readLength = static_cast<DWORD>(std::min<unsigned long long>(length, kJournalCapBytes));
    LARGE_INTEGER from{};
    from.QuadPart = static_cast<LONGLONG>(length - readLength);
    std::string content(readLength, '\0');
    DWORD read = 0;
    if (!::SetFilePointerEx(file.Get(), from, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.Get(), content.data(), readLength, &read, nullptr))
      return LastCallFailure(L"read the journal's newest lines");
    if (read != readLength) return StepFailure(L"read the journal's newest lines", ERROR_HANDLE_EOF);
    const std::string kept(JournalKeptTail(content, line.size(), kJournalCapBytes));
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN))
      return LastCallFailure(L"cut the journal to its newest lines");
    if (const auto error = WriteAll(file, kept)) return StepFailure(L"cut the journal to its newest lines", error);
    if (!::SetEndOfFile(file.Get())) return LastCallFailure(L"cut the journal to its newest lines");
  }
  const LARGE_INTEGER none{};
  if (!::SetFilePointerEx(file.Get(), none, nullptr, FILE_END)) return LastCallFailure(L"append the line");
  if (const auto error = WriteAll(file, line)) return StepFailure(L"append the line", error);
  return {};
}

}  // namespace

StepFailure AppendJournalLineIn(const std::wstring& root, bool elevated, const std::string& line) {
  JournalSecurity security;
  if (elevated) {
    if (StepFailure failure = security.Build(); failure.Failed()) return failure;
  }
  const JournalSecurity* protection = elevated ? &security : nullptr;
  const FileHandle rootHandle(::CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!rootHandle) return LastCallFailure(L"open the journal's root folder");
  const std::wstring folderPath = root + L"\\" + kJournalFolderName;
  FileHandle folder, file;
  if (StepFailure failure = OpenJournalFolder(rootHandle, folderPath, protection, folder); failure.Failed())
    return failure;
  if (StepFailure failure = OpenJournal(folder, folderPath + L"\\" + kJournalFileName, protection, file);
      failure.Failed())
    return failure;
  return AppendCapped(file, line);
}

}  // namespace fw
