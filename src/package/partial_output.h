// A file written under a temporary name in its final folder and moved over its final name in one
// step once it is whole: a reader finds the old file or the new one, never a part of either.
#pragma once
#include <string>
#include <string_view>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

class PartialOutput {
 public:
  // `journalSource` names the part of the tool in the journal line of a temporary file that
  // cannot be removed.
  explicit PartialOutput(std::wstring_view journalSource) : m_strJournalSource(journalSource) {}
  // Removes the temporary file unless it became the output.
  ~PartialOutput();
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;

  // Makes the temporary file in the folder of `output` (the current one for a bare name) and
  // opens it for writing.
  StepFailure Create(const std::wstring& output);
  const FileHandle& File() const { return m_file; }
  const std::wstring& Path() const { return m_strPath; }

  // Flushes and closes the file and moves it over `output` in one step.
  StepFailure Commit(const std::wstring& output);

 private:
  std::wstring m_strJournalSource;
  std::wstring m_strPath;  // empty once it became the output
  FileHandle m_file;
};

}  // namespace fw
