#include "package/split_executable.h"

#include <windows.h>

#include <vector>

#include "package/certificate_table.h"
#include "package/package_test.h"
#include "package/temp_file_name.h"
#include "win/file_system.h"
#include "win/handles.h"

namespace fw {
namespace {

// The file is copied through one buffer of this size, so a split needs the same memory whatever
// the package's size.
constexpr DWORD kChunk = 1024 * 1024;

// A file the split writes into; one that cannot be created is passed over (every write to it
// then succeeds without effect), as the callers' existence tests notice it. The first error of a
// write or of the close is kept for the caller.
class SplitOutput {
 public:
  explicit SplitOutput(const std::wstring& path) : m_strPath(path) {
    m_bCreated = fs::OpenFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, m_file) == 0;
  }

  bool Write(const std::uint8_t* bytes, DWORD length) {
    if (!m_file) return true;
    return Keep(fs::WriteFile(m_file.Get(), bytes, length));
  }
  // False when the file's last bytes could not be stored.
  bool Close() {
    if (!m_file) return true;
    return Keep(fs::CloseFile(m_file));
  }
  // Removes the file this split created when the source could not be read whole: the split then
  // leaves what a failed whole-file read leaves, nothing.
  void Discard() {
    m_file.Reset();
    if (m_bCreated) fs::RemoveFile(m_strPath);
  }
  std::uint32_t Error() const { return m_error; }

 private:
  bool Keep(std::uint32_t error) {
    if (!m_error) m_error = error;
    return error == 0;
  }

  std::wstring m_strPath;
  FileHandle m_file;
  bool m_bCreated = false;
  std::uint32_t m_error = 0;
};

// Reads the source front to back through one buffer. Every byte the file had when it was opened
// is read, as a whole-file read would: a read that fails or ends early fails the split, wherever
// it happens.
class SourceReader {
 public:
  explicit SourceReader(HANDLE file) : m_hFile(file), m_buffer(kChunk) {}

  // The first piece read next is handed out with the signature fields of its headers cleared.
  void ClearSignatureOfFirstPiece() { m_bClearSignature = true; }

  // Reads the next `count` bytes and hands them to `output` piece by piece (none: they are only
  // read). False when a read fails or the file ends first (Error() then says why). A failed
  // write stops the writing (`written` turns false) but not the reading.
  bool Copy(std::uint64_t count, SplitOutput* output, bool& written);
  std::uint32_t Error() const { return m_error; }

 private:
  HANDLE m_hFile;
  std::vector<std::uint8_t> m_buffer;
  bool m_bClearSignature = false;
  std::uint32_t m_error = 0;
};

bool SourceReader::Copy(std::uint64_t count, SplitOutput* output, bool& written) {
  while (count > 0) {
    const DWORD want = count < kChunk ? DWORD(count) : kChunk;
    DWORD read = 0;
    if ((m_error = fs::ReadFile(m_hFile, m_buffer.data(), want, read)) != 0) return false;
    if (read == 0) {
      m_error = ERROR_HANDLE_EOF;
      return false;
    }
    if (m_bClearSignature) {
      ClearSignatureFields(m_buffer.data(), read);
      m_bClearSignature = false;
    }
    if (output && written) written = output->Write(m_buffer.data(), read);
    count -= read;
  }
  return true;
}

}  // namespace

std::wstring SplitExecutable(const std::wstring& programCopy, const std::wstring& source, std::uint32_t* systemError) {
  std::uint32_t ignored = 0;
  std::uint32_t& error = systemError ? *systemError : ignored;
  error = 0;
  const std::uint32_t image = GetImageSize(source);
  // A signed updater's certificate follows the package: it is read but belongs to neither part.
  const std::uint32_t length = GetLengthWithoutCertificate(source);
  const bool signedSource = length != GetFileLength(source);

  FileHandle input;
  if ((error = fs::OpenFile(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            input)) != 0)
    return L"";
  // The file as it is now, which may differ from the length measured above.
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(input.Get(), &size)) {
    error = ::GetLastError();
    return L"";
  }
  // A file shorter than its image carries no package; the file must also hold what is written.
  const std::uint64_t now = size.LowPart;
  if (size.HighPart != 0 || length < image || image > now || length > now) {
    error = ERROR_BAD_FORMAT;
    return L"";
  }

  SourceReader reader(input.Get());
  // The copy's headers would name a certificate beyond its end: it becomes an unsigned program.
  if (signedSource) reader.ClearSignatureOfFirstPiece();
  bool copyWritten = true;
  SplitOutput copy(programCopy);
  if (!reader.Copy(image, &copy, copyWritten)) {
    error = reader.Error();
    copy.Discard();
    return L"";
  }
  if (!copy.Close() || !copyWritten) {
    error = copy.Error();
    return L"";
  }

  const std::wstring archive = MakeTempFileName();
  if (archive.empty()) {
    error = ::GetLastError();
    return L"";
  }
  bool packageWritten = true;
  SplitOutput package(archive);
  // The bytes behind the measured length (a certificate, or what grew since) are read too,
  // though nothing keeps them.
  bool unused = true;
  if (!reader.Copy(length - image, &package, packageWritten) || !reader.Copy(now - length, nullptr, unused)) {
    error = reader.Error();
    package.Discard();
    copy.Discard();
    return L"";
  }
  if (!package.Close() || !packageWritten) {
    // A short archive is not left behind in %TEMP%.
    error = package.Error();
    package.Discard();
    return L"";
  }
  return archive;
}

}  // namespace fw
