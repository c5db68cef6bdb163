// The file-system layer on real files: each call gives 0 or the error of its own system call,
// and under the simulator's seam a chosen call fails with the chosen error and does nothing (a
// failed close still closes). The one existence check, which looks through that layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../sim/file_failure_sim.h"
#include "dialog_driver.h"
#include "test_files.h"
#include "win/file_system.h"
#include "win/path_exists.h"

namespace {

namespace fs = fw::fs;
using fw::test::Exists;
using fw::test::ReadText;
using fw::test::ScratchFolder;
using fw::test::WriteText;

// The steps form one chain on the same folder and file, each relying on what the earlier ones left
// behind, so moving or removing a step changes the error codes expected further down.
TEST(FileSystemLayer, EachCallGivesTheErrorOfItsOwnSystemCall) {
  ScratchFolder scratch(L"file-system");
  const std::wstring folder = scratch / L"folder";
  const std::wstring file = scratch / L"file.txt";
  EXPECT_EQ(fs::CreateFolder(folder, nullptr), 0u);
  EXPECT_EQ(fs::CreateFolder(folder, nullptr), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(fs::RemoveFile(scratch / L"missing"), DWORD(ERROR_FILE_NOT_FOUND));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Here the parent folder itself is missing, which Windows reports as a path not found; a missing
  // last part, as in the removal above, is a file not found.
  EXPECT_EQ(fs::ReadAttributes(scratch / L"missing\\x", data), DWORD(ERROR_PATH_NOT_FOUND));

  fw::FileHandle handle;
  ASSERT_EQ(fs::OpenFile(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, handle), 0u);
  EXPECT_EQ(fs::WriteFile(handle.Get(), "abc", 3), 0u);
  EXPECT_EQ(fs::FlushFile(handle.Get()), 0u);
  fw::FileHandle second;
  // The first handle was opened with share mode 0, so even a reader that offers sharing is refused
  // until that handle is closed.
  EXPECT_EQ(fs::OpenFile(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, second),
            DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(second);
  EXPECT_EQ(fs::CloseFile(handle), 0u);
  EXPECT_FALSE(handle);
  // The first close emptied the handle, so a repeated close has nothing to act on and gives an
  // error instead of 0.
  EXPECT_EQ(fs::CloseFile(handle), DWORD(ERROR_INVALID_HANDLE));

  ASSERT_EQ(fs::OpenFile(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, handle), 0u);
  EXPECT_EQ(fs::WriteFile(handle.Get(), "x", 1), DWORD(ERROR_ACCESS_DENIED));
  char buffer[8] = {};
  DWORD read = 0;
  // Asking for 8 bytes of a 3-byte file still gives 0: a short read is no error, and only the
  // count in `read` tells how much of the buffer is filled.
  EXPECT_EQ(fs::ReadFile(handle.Get(), buffer, sizeof(buffer), read), 0u);
  EXPECT_EQ(std::string(buffer, read), "abc");
  handle.Reset();

  EXPECT_EQ(fs::CopyFileTo(file, folder + L"\\copy.txt", true), 0u);
  // With the last argument true an existing target is kept, and the error is ERROR_FILE_EXISTS,
  // not the ERROR_ALREADY_EXISTS that making a folder gives.
  EXPECT_EQ(fs::CopyFileTo(file, folder + L"\\copy.txt", true), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(fs::MoveFileTo(folder + L"\\copy.txt", folder + L"\\moved.txt", 0), 0u);
  EXPECT_EQ(fs::SetAttributes(folder + L"\\moved.txt", FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(fs::RemoveFile(folder + L"\\moved.txt"), DWORD(ERROR_ACCESS_DENIED));
  // The read-only attribute is what blocked the removal; it has to be cleared here or the file,
  // and with it the folder, could not be removed at the end.
  EXPECT_EQ(fs::SetAttributes(folder + L"\\moved.txt", FILE_ATTRIBUTE_NORMAL), 0u);

  WIN32_FIND_DATAW entry{};
  fw::FindHandle find;
  EXPECT_EQ(fs::FindFirst(folder + L"\\*.none", entry, find), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(fs::FindFirst(folder + L"\\moved.*", entry, find), 0u);
  EXPECT_EQ(std::wstring(entry.cFileName), L"moved.txt");
  // The end of a search arrives as a nonzero code too, so a caller's loop must tell
  // ERROR_NO_MORE_FILES from a real failure.
  EXPECT_EQ(fs::FindNext(find.Get(), entry), DWORD(ERROR_NO_MORE_FILES));
  // A running search holds the folder open, so it ends before the folder is removed.
  find.Reset();

  EXPECT_EQ(fs::RemoveFolder(folder), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_EQ(fs::RemoveFile(folder + L"\\moved.txt"), 0u);
  EXPECT_EQ(fs::RemoveFolder(folder), 0u);
}

// Made and opened in one call: whatever has the name already fails it, and while held without
// shared deletion the folder cannot be moved away.
TEST(FileSystemLayer, AFolderMadeAndOpenedInOneCallStaysWhileHeld) {
  ScratchFolder scratch(L"file-system-held");
  const std::wstring folder = scratch / L"held";
  fw::FileHandle held;
  ASSERT_EQ(fs::CreateAndOpenFolder(folder, nullptr, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, held),
            0u);
  EXPECT_TRUE(held);
  // Compared whole, not masked: the new folder must carry the directory attribute and no other.
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(WriteText(folder + L"\\inside.txt", "x"));  // its content may still be made
  EXPECT_FALSE(MoveFileExW(folder.c_str(), (scratch / L"moved").c_str(), 0));
  fw::FileHandle again;
  EXPECT_EQ(fs::CreateAndOpenFolder(folder, nullptr, FILE_LIST_DIRECTORY, FILE_SHARE_READ, again),
            DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(again);
  ASSERT_TRUE(WriteText(scratch / L"file", "x"));
  EXPECT_EQ(fs::CreateAndOpenFolder(scratch / L"file", nullptr, FILE_LIST_DIRECTORY, FILE_SHARE_READ, again),
            DWORD(ERROR_ALREADY_EXISTS));
  // A relative path is refused with its own error, so callers must pass a full one.
  EXPECT_EQ(fs::CreateAndOpenFolder(L"relative\\folder", nullptr, FILE_LIST_DIRECTORY, FILE_SHARE_READ, again),
            DWORD(ERROR_INVALID_NAME));
  // Once the handle is released the very move that failed above succeeds, which shows that the
  // handle alone was blocking it.
  held.Reset();
  EXPECT_TRUE(MoveFileExW(folder.c_str(), (scratch / L"moved").c_str(), 0)) << GetLastError();
}

TEST(FileSystemLayer, TheSeamFailsTheChosenCallAloneAndItDoesNothing) {
  ScratchFolder scratch(L"file-system-seam");
  const std::wstring folder = scratch / L"folder";
  {
    // Calls count from 1 within this object's scope: the first folder is made, the second call
    // fails, and the third goes through again. The failed call is counted and recorded as well, at
    // index 1 of the list.
    fw_sim::ScopedFileFailure failure(2, ERROR_DISK_FULL);
    EXPECT_EQ(fs::CreateFolder(scratch / L"first", nullptr), 0u);
    EXPECT_EQ(fs::CreateFolder(folder, nullptr), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(fs::CreateFolder(scratch / L"third", nullptr), 0u);
    EXPECT_TRUE(failure.Injected());
    EXPECT_EQ(failure.Calls(), 3u);
    const auto recorded = failure.Recorded();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].call, fw::FileSystemCall::kCreateFolder);
    EXPECT_EQ(recorded[1].strPath, folder);
    EXPECT_EQ(recorded[1].injectedError, DWORD(ERROR_DISK_FULL));
  }
  EXPECT_FALSE(Exists(folder));

  // A failed close still closes: the file can be deleted afterwards.
  const std::wstring file = scratch / L"file.txt";
  fw::FileHandle handle;
  // Opened before the seam is set, so this call is not counted: the write below is call 1 and the
  // close is call 2, the one that fails.
  ASSERT_EQ(fs::OpenFile(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, handle), 0u);
  {
    fw_sim::ScopedFileFailure failure(2, ERROR_WRITE_FAULT, true);
    EXPECT_EQ(fs::WriteFile(handle.Get(), "abc", 3), 0u);
    EXPECT_EQ(fs::CloseFile(handle), DWORD(ERROR_WRITE_FAULT));
    EXPECT_EQ(fs::RemoveFile(file), DWORD(ERROR_WRITE_FAULT));  // and every call after it
  }
  EXPECT_FALSE(handle);
  // The text is still there because the removal above was failed without being carried out.
  EXPECT_EQ(ReadText(file), "abc");
  // Deletes through Windows directly; a handle still open with share mode 0 would make this fail.
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}

// Something is there, a file or a folder, however the path ends; nothing is there for a missing
// name, a missing folder on the way, an empty path or a pattern (no file has such a name).
TEST(PathExists, TellsWhetherAnythingHasTheName) {
  ScratchFolder scratch(L"path-exists");
  ASSERT_TRUE(WriteText(scratch / L"file.txt", "x"));
  ASSERT_TRUE(CreateDirectoryW((scratch / L"folder").c_str(), nullptr));
  const struct {
    std::wstring path;
    bool there;
  } cases[] = {
      {scratch / L"file.txt", true},
      {scratch / L"file.txt\\", true},
      {scratch / L"folder", true},
      {scratch / L"folder\\", true},
      {L"C:\\", true},
      {scratch / L"missing", false},
      {scratch / L"missing\\file.txt", false},
      {scratch / L"file.txt\\below", false},
      {scratch / L"*.txt", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::PathExists(c.path), c.there) << fw::test::Narrow(c.path);
}

// The look is one call of the layer, so the seam reaches it. Only an answer that nothing is there
// makes the path missing; any other failed look counts as something there, for the caller's next
// step to meet and report.
TEST(PathExists, LooksThroughTheFileSystemLayerAndTakesOnlyNothingThereForMissing) {
  ScratchFolder scratch(L"path-exists-seam");
  const std::wstring file = scratch / L"file.txt";
  ASSERT_TRUE(WriteText(file, "x"));
  const struct {
    std::uint32_t error;
    bool there;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, false},
      {ERROR_PATH_NOT_FOUND, false},
      {ERROR_NOT_READY, false},
      {ERROR_ACCESS_DENIED, true},
      {ERROR_CRC, true},
      {ERROR_SHARING_VIOLATION, true},
  };
  for (const auto& c : cases) {
    fw_sim::ScopedFileFailure failure(1, c.error);
    EXPECT_EQ(fw::PathExists(file + L"\\"), c.there) << c.error;
    const auto recorded = failure.Recorded();
    ASSERT_EQ(recorded.size(), 1u) << c.error;
    EXPECT_EQ(recorded[0].call, fw::FileSystemCall::kReadAttributes);
    EXPECT_EQ(recorded[0].strPath, file);
    EXPECT_EQ(recorded[0].injectedError, c.error);
  }
}

}  // namespace
