// The running program's own file: read whole from the system, however long its path.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/app_folder.h"

namespace {

// A reader with GetModuleFileNameW's contract for a module whose name is `name`.
struct FakeModuleName {
  std::wstring name;
  std::vector<std::uint32_t> capacities;  // what each call offered
  std::uint32_t operator()(wchar_t* buffer, std::uint32_t capacity, std::uint32_t& error) {
    capacities.push_back(capacity);
    const std::size_t written = std::min<std::size_t>(name.size(), capacity);
    std::copy_n(name.begin(), written, buffer);
    if (written < capacity) {
      buffer[written] = L'\0';
      error = ERROR_SUCCESS;
    } else {
      buffer[capacity - 1] = L'\0';  // cut short, as the system does
      error = ERROR_INSUFFICIENT_BUFFER;
    }
    return std::uint32_t(written);
  }
};

TEST(OwnProgramPath, ANameOfAnyLengthIsReadWhole) {
  struct Case {
    std::size_t length;
    std::size_t calls;
  };
  const Case cases[] = {{40, 1}, {MAX_PATH, 1}, {MAX_PATH + 1, 2}, {1000, 3}, {32767, 8}};
  for (const Case& c : cases) {
    std::wstring name = L"C:\\";
    while (name.size() < c.length) name += L'a' + wchar_t(name.size() % 26);
    name.resize(c.length);
    FakeModuleName fake{name, {}};
    const fw::OwnProgramPath own = fw::ReadWholeModuleName(std::ref(fake));
    EXPECT_EQ(own.strPath, name) << c.length;
    EXPECT_FALSE(own.failure.Failed()) << c.length;
    EXPECT_EQ(fake.capacities.size(), c.calls) << c.length;
  }
}

TEST(OwnProgramPath, FailuresAreNamedNotTruncated) {
  // A name that never fits ends the growth with a failure instead of a cut path.
  FakeModuleName endless{std::wstring(40000, L'x'), {}};
  const fw::OwnProgramPath tooLong = fw::ReadWholeModuleName(std::ref(endless));
  EXPECT_EQ(tooLong.strPath, L"");
  EXPECT_TRUE(tooLong.failure.Failed());
  EXPECT_EQ(tooLong.failure.systemError, std::uint32_t(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(endless.capacities.back(), 32768u);

  const fw::OwnProgramPath failed = fw::ReadWholeModuleName([](wchar_t*, std::uint32_t, std::uint32_t& error) {
    error = ERROR_ACCESS_DENIED;
    return 0u;
  });
  EXPECT_EQ(failed.strPath, L"");
  EXPECT_EQ(failed.failure.systemError, std::uint32_t(ERROR_ACCESS_DENIED));
}

TEST(OwnProgramPath, TheSystemNamesThisTestProgram) {
  const fw::OwnProgramPath own = fw::GetOwnProgramPath();
  ASSERT_FALSE(own.failure.Failed());
  const std::wstring name = own.strPath.substr(own.strPath.rfind(L'\\') + 1);
  EXPECT_EQ(name, L"windows_tests.exe");
  EXPECT_NE(::GetFileAttributesW(own.strPath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fw::GetAppFolder(), own.strPath.substr(0, own.strPath.rfind(L'\\') + 1));
}

}  // namespace
