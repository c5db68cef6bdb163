// A file written under a temporary name in its final folder and moved over its final name in one
// step once it is whole: a reader finds the old file or the new one, never a part of either.
//
// The output's path is one the user names, and the tool may run elevated, so nothing on it is
// followed: its folder is opened from the drive's root down without passing a link or junction
// and held, the temporary file is made new inside that handle, moved within it, and deleted
// through its own handle if it never becomes the output. Nothing is created, replaced or deleted
// by path, so a path re-pointed while the file is written still leads nowhere else.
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
  // Removes the temporary file (through its handle) unless it became the output.
  ~PartialOutput();
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;

  // Opens the folder of `output` (against the current folder when it is relative) and makes the
  // temporary file in it, open for reading and writing and shared with nobody. Refused
  // (ERROR_REPARSE_TAG_MISMATCH, the link named in the step) when the folder's path passes a
  // link or junction or `output` itself is one; a folder of that name is ERROR_DIRECTORY.
  StepFailure Create(const std::wstring& output);
  const FileHandle& File() const { return m_file; }
  // The temporary file's path, for messages.
  const std::wstring& Path() const { return m_strPath; }

  // Flushes the file and moves it over the name `output` (the one Create was given) inside the
  // held folder in one step, then closes it. A close that fails once the file is in place is
  // journaled; the output stands, whole.
  StepFailure Commit(const std::wstring& output);

 private:
  std::wstring m_strJournalSource;
  std::wstring m_strOutput;  // the full path, as Create resolved it
  std::wstring m_strName;    // its last component
  std::wstring m_strPath;
  FileHandle m_folder;
  FileHandle m_file;  // closed once it became the output
};

}  // namespace fw
