// Creating folder paths level by level (narrow and wide forms), and taking the parent part of a path.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers/FileHelpers.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;

namespace {

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Both forms walk the same way; each case runs through each, in a folder of its own.
TEST(CreateDirectoryPath, CreatesEveryLevelWhateverTheSeparators) {
  struct Case {
    const char* name;
    std::wstring path;
    std::wstring deepest;
  } cases[] = {
      {"backslashes", L"\\a\\b\\c", L"\\a\\b\\c"},
      {"slashes, trailing", L"/d/e/", L"\\d\\e"},
      {"mixed", L"\\f/g\\h", L"\\f\\g\\h"},
      {"doubled separator", L"\\i\\\\j", L"\\i\\j"},
  };
  for (bool wide : {false, true}) {
    std::wstring base = rvtest::FreshDir(wide ? "create_path_wide" : "create_path");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wide ? ", wide" : ", narrow"));
      std::wstring path = base + c.path;
      auto create = [&] { return wide ? CreateDirectoryPath(path) : CreateDirectoryPath(Narrow(path)); };
      EXPECT_TRUE(create());
      EXPECT_TRUE(IsFolder(base + c.deepest));
      EXPECT_TRUE(create()) << "a second call finds every level there";
    }
  }
}

// Names the ANSI code page cannot hold (Korean and Thai letters, an emoji under the tests' code
// page 936) reach the system whole through the wide form.
TEST(CreateDirectoryPath, WideFormKeepsNamesOutsideTheCodePage) {
  std::wstring base = rvtest::FreshDir("create_path_unicode");
  std::wstring path = base + L"\\\uAC8C\uC784\\\u0E01\\\U0001F3AE";
  EXPECT_TRUE(CreateDirectoryPath(path));
  EXPECT_TRUE(IsFolder(base + L"\\\uAC8C\uC784"));
  EXPECT_TRUE(IsFolder(path));
}

TEST(CreateDirectoryPath, FailsWhereALevelCannotBeMade) {
  std::wstring base = rvtest::FreshDir("create_path_fail");
  ASSERT_TRUE(rvtest::WriteFileBytes(base + L"\\file", "x"));
  EXPECT_FALSE(CreateDirectoryPath(Narrow(base) + "\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(base + L"\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(std::string()));
  EXPECT_FALSE(CreateDirectoryPath(std::wstring()));
}

TEST(GetParentDirectory, CutsAtLastBackslashElseLastSlash) {
  struct Case {
    std::string path, parent;
  } cases[] = {
      {"a/b\\c", "a/b"},          {"a\\b/c", "a"},  {"a/b/c", "a/b"}, {"abc", ""},
      {"C:\\g\\data\\x.pak", "C:\\g\\data"}, {"C:\\g\\", "C:\\g"},   {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.parent, GetParentDirectory(c.path));
  }
}
