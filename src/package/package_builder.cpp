#include "package/package_builder.h"

#include <windows.h>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/app_folder.h"
#include "package/file_bytes.h"
#include "package/folder_chain.h"
#include "package/package_builder_paths.h"
#include "package/replace_icon.h"
#include "package/temp_file_name.h"
#include "package/zip_helper.h"
#include "win/path_exists.h"
#include "win/win_app.h"

namespace fw {
namespace {

constexpr wchar_t kZipFailed[] = L"Zip File Failed!";

// The folder a new file beside `path` goes into: its folder, or the current one.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return L".";
  return last == 0 || path[last - 1] == L':' ? path.substr(0, last + 1) : path.substr(0, last);
}

// Writes the executable's bytes followed by the archive's to `output`. The bytes go to a fresh
// temporary file in the output's folder, which becomes the output only when it is complete; no
// command line is involved, so any character in the paths is just a character.
bool JoinExecutableAndArchive(const std::wstring& executable, const std::wstring& archive, const std::wstring& output) {
  wchar_t partial[MAX_PATH] = {};
  if (!::GetTempFileNameW(FolderOf(output).c_str(), L"ZAA", 0, partial)) return false;
  FileHandle file(::CreateFileW(partial, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool joined = file && AppendFileTo(file, executable) && AppendFileTo(file, archive) && ::FlushFileBuffers(file.Get());
  if (file) joined = ::CloseHandle(file.Release()) && joined;
  joined = joined && ::MoveFileExW(partial, output.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!joined) ::DeleteFileW(partial);
  return joined;
}

}  // namespace

PackageBuildResult BuildPackageExecutable(const std::wstring& sourceExecutable, const std::wstring& dataFolder,
                                          const std::wstring& outputExecutable) {
  PackageBuildResult result;
  ::DeleteFileW(outputExecutable.c_str());
  const std::wstring archive = MakeTempFileName();
  if (archive.empty()) {
    // No usable temporary folder: nothing was packed, so nothing is shown either.
    JournalFailure(kJournalSourcePackageBuilder, L"the temporary folder does not expand to a usable path",
                   ::GetLastError());
    return result;
  }

  // A folder that is not there is no packing failure: it ends the build silently. A packing that
  // fails part way (an entry that cannot be read or written) is shown like a thrown one.
  bool packed = false;
  try {
    packed = ZipFolder(dataFolder, archive);
    if (!packed && FolderExists(dataFolder)) AfxMessageBox(kZipFailed);
  } catch (...) {
    AfxMessageBox(kZipFailed);
    ::DeleteFileW(archive.c_str());  // whatever was written of it is incomplete
  }
  if (!packed || !PathExists(archive)) return result;

  result.bOutputWritten = JoinExecutableAndArchive(sourceExecutable, archive, outputExecutable);
  ::DeleteFileW(archive.c_str());

  const std::wstring iconTarget = ResolveOutputPath(GetAppFolder(), outputExecutable);
  const std::wstring icon = ModelIconPath(dataFolder, GetOutputFolderName(outputExecutable));
  if (PathExists(icon) && PathExists(iconTarget)) ReplaceIcon(icon, iconTarget);
  result.nResult = 1;
  return result;
}

}  // namespace fw
