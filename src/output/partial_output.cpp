#include "output/partial_output.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "journal/update_journal.h"
#include "win/file_system.h"
#include "win/file_system_folder_walk.h"

namespace fw {
namespace {

constexpr int kNameAttempts = 100;

// The full path of `path` against the current folder; empty when it has none.
std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = path.empty() ? 0 : ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length = needed ? ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr) : 0;
  if (length == 0 || length >= needed) return L"";
  full.resize(length);
  return full;
}

// A temporary name of the form GetTempFileNameW gives ("ZAA<hex>.tmp"), new with each call: the
// process and a counter, so two outputs of one run never meet. A name taken already (by an
// earlier run, or by anyone else) is passed over for the next.
std::wstring TemporaryName() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER moment{};
  ::QueryPerformanceCounter(&moment);
  wchar_t name[48] = {};
  std::swprintf(name, 48, L"ZAA%lX%lX%X.tmp", ::GetCurrentProcessId(), static_cast<unsigned long>(moment.LowPart),
                counter++);
  return name;
}

}  // namespace

StepFailure PartialOutput::Create(const std::wstring& output) {
  m_strOutput = FullPath(output);
  const std::size_t last = m_strOutput.rfind(L'\\');
  if (m_strOutput.empty() || last == std::wstring::npos || last + 1 == m_strOutput.size())
    return StepFailure(L"the output path \"" + output + L"\" names no file", ERROR_INVALID_NAME);
  m_strName = m_strOutput.substr(last + 1);
  const std::wstring folder = m_strOutput.substr(0, last + 1);
  if (StepFailure failure = OpenFolderWithoutLinks(folder, FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, m_folder);
      failure.Failed())
    return failure;

  // Whatever the output's name holds now is replaced as a name, never followed: a link there
  // would be replaced itself, but none is taken as an output all the same.
  DWORD attributes = 0;
  if (const auto error = fs::ReadEntryAttributesIn(m_folder.Get(), m_strName, attributes)) {
    if (error != ERROR_FILE_NOT_FOUND) return StepFailure(L"examining " + m_strOutput, error);
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return StepFailure(L"replacing " + m_strOutput + L": it is a link or junction, which is never followed",
                       ERROR_REPARSE_TAG_MISMATCH);
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return StepFailure(L"replacing " + m_strOutput + L": a folder of that name is there", ERROR_DIRECTORY);
  }

  for (int attempt = 0;; ++attempt) {
    const std::wstring name = TemporaryName();
    const auto error = fs::CreateFileIn(m_folder.Get(), name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, m_file);
    if (!error) {
      m_strPath = folder + name;
      return {};
    }
    if (error != ERROR_ALREADY_EXISTS || attempt + 1 >= kNameAttempts)
      return StepFailure(L"creating a temporary file beside " + m_strOutput, error);
  }
}

StepFailure PartialOutput::Commit(const std::wstring& output) {
  if (!m_file || FullPath(output) != m_strOutput)
    return StepFailure(L"replacing " + output + L": no temporary file was made for it", ERROR_INVALID_HANDLE);
  if (const auto error = fs::FlushFile(m_file.Get())) return StepFailure(L"writing " + m_strPath, error);
  if (const auto error = fs::MoveFileIn(m_file.Get(), m_folder.Get(), m_strName, true, m_strPath, m_strOutput))
    return StepFailure(L"replacing " + m_strOutput, error);
  // The file is the output now, flushed whole: nothing is left to remove, and a failed close
  // (which can lose nothing a successful flush has written) does not undo it.
  m_strPath.clear();
  if (const auto error = fs::CloseFile(m_file))
    JournalFailure(m_strJournalSource, StepFailure(L"closing " + m_strOutput + L" (written whole)", error));
  return {};
}

// A temporary file is deleted through its own handle, never by a path that may lead elsewhere by
// now; one that cannot be removed stays with its journal line.
PartialOutput::~PartialOutput() {
  if (!m_file) return;
  if (const auto error = fs::DeleteThroughHandle(m_file.Get()))
    JournalFailure(m_strJournalSource, StepFailure(L"removing the temporary file " + m_strPath, error));
  m_file.Reset();
}

}  // namespace fw
