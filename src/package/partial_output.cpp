#include "package/partial_output.h"

#include <windows.h>

#include "journal/update_journal.h"
#include "win/file_system.h"

namespace fw {
namespace {

// The folder a new file beside `path` goes into: its folder, or the current one.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return L".";
  return last == 0 || path[last - 1] == L':' ? path.substr(0, last + 1) : path.substr(0, last);
}

}  // namespace

StepFailure PartialOutput::Create(const std::wstring& output) {
  wchar_t name[MAX_PATH] = {};
  if (!::GetTempFileNameW(FolderOf(output).c_str(), L"ZAA", 0, name))
    return StepFailure(L"creating a temporary file beside " + output, ::GetLastError());
  m_strPath = name;
  if (const auto error = fs::OpenFile(m_strPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, m_file))
    return StepFailure(L"opening " + m_strPath, error);
  return {};
}

StepFailure PartialOutput::Commit(const std::wstring& output) {
  if (const auto error = fs::FlushFile(m_file.Get())) return StepFailure(L"writing " + m_strPath, error);
  if (const auto error = fs::CloseFile(m_file)) return StepFailure(L"closing " + m_strPath, error);
  if (const auto error = fs::MoveFileTo(m_strPath, output, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return StepFailure(L"replacing " + output, error);
  m_strPath.clear();
  return {};
}

// A temporary file that cannot be removed stays with its journal line.
PartialOutput::~PartialOutput() {
  m_file.Reset();
  if (m_strPath.empty()) return;
  if (const auto error = fs::RemoveFile(m_strPath))
    JournalFailure(m_strJournalSource, StepFailure(L"removing the temporary file " + m_strPath, error));
}

}  // namespace fw
