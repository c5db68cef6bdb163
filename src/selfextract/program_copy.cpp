#include "selfextract/program_copy.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "pe/certificate_table.h"
#include "win/file_system.h"

namespace fw {
namespace {

// The image goes through one buffer of this size, so a copy needs the same memory whatever the
// image's size.
constexpr DWORD kChunk = 1024 * 1024;

// Reads `length` bytes of the image from `offset` through `source`, as the copy holds them: the
// piece with the headers has its signature fields cleared when the source is signed.
std::uint32_t ReadImagePiece(HANDLE source, const ProgramLayout& layout, std::uint64_t offset, DWORD length,
                             std::uint8_t* buffer) {
  for (DWORD done = 0; done < length;) {
    DWORD read = 0;
    if (const auto error = fs::ReadFileAt(source, offset + done, buffer + done, length - done, read)) return error;
    if (read == 0) return ERROR_BAD_FORMAT;  // shorter than its image
    done += read;
  }
  const bool signedSource = layout.lengthWithoutCertificate != layout.fileLength;
  if (offset == 0 && signedSource) ClearSignatureFields(buffer, length);
  return 0;
}

}  // namespace

StepFailure WriteProgramCopy(HANDLE source, const ProgramLayout& layout, const std::wstring& programCopy) {
  if (layout.imageSize > layout.fileLength)
    return StepFailure(L"the updater is shorter than its program image", ERROR_BAD_FORMAT);
  FileHandle copy;
  if (const auto error =
          fs::OpenFile(programCopy, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, copy))
    return StepFailure(L"the program copy could not be created", error);
  std::vector<std::uint8_t> buffer(kChunk);
  for (std::uint64_t offset = 0; offset < layout.imageSize;) {
    const DWORD length = DWORD(std::min<std::uint64_t>(kChunk, layout.imageSize - offset));
    if (const auto error = ReadImagePiece(source, layout, offset, length, buffer.data()))
      return StepFailure(L"the updater could not be read", error);
    if (const auto error = fs::WriteFile(copy.Get(), buffer.data(), length))
      return StepFailure(L"the program copy could not be written", error);
    offset += length;
  }
  if (const auto error = fs::CloseFile(copy)) return StepFailure(L"the program copy could not be written", error);
  return {};
}

StepFailure HoldMatchingProgramCopy(HANDLE source, const ProgramLayout& layout, const std::wstring& programCopy,
                                    FileHandle& held) {
  held.Reset();
  FileHandle copy;
  if (const auto error =
          fs::OpenFile(programCopy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, copy))
    return StepFailure(L"the program copy could not be opened for its check", error);
  std::vector<std::uint8_t> expected(kChunk), found(kChunk);
  // One byte more than the image is asked for at the end: a longer copy is no copy of it.
  for (std::uint64_t offset = 0; offset <= layout.imageSize;) {
    const DWORD length = DWORD(std::min<std::uint64_t>(kChunk, layout.imageSize - offset));
    if (length > 0) {
      if (const auto error = ReadImagePiece(source, layout, offset, length, expected.data()))
        return StepFailure(L"the updater could not be read", error);
    }
    DWORD got = 0;
    for (DWORD want = length > 0 ? length : 1; got < want;) {
      DWORD read = 0;
      if (const auto error = fs::ReadFileAt(copy.Get(), offset + got, found.data() + got, want - got, read))
        return StepFailure(L"the program copy could not be read for its check", error);
      if (read == 0) break;
      got += read;
    }
    if (got != length || !std::equal(expected.begin(), expected.begin() + length, found.begin()))
      return StepFailure(L"the program copy is not the updater's program image", ERROR_FILE_CORRUPT);
    if (length == 0) break;
    offset += length;
  }
  held = std::move(copy);
  return {};
}

}  // namespace fw
