// Creating folder paths level by level, and taking the parent part of a path.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers/FileHelpers.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;

TEST(CreateDirectoryPath, CreatesEveryLevelWhateverTheSeparators) {
  std::string base = Narrow(rvtest::FreshDir("create_path"));
  struct Case {
    const char* name;
    std::string path;
    std::string deepest;
  } cases[] = {
      {"backslashes", base + "\\a\\b\\c", base + "\\a\\b\\c"},
      {"slashes, trailing", base + "/d/e/", base + "\\d\\e"},
      {"mixed", base + "\\f/g\\h", base + "\\f\\g\\h"},
      {"doubled separator", base + "\\i\\\\j", base + "\\i\\j"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(CreateDirectoryPath(c.path));
    EXPECT_TRUE(DirectoryExists(c.deepest));
    EXPECT_TRUE(CreateDirectoryPath(c.path)) << "a second call finds every level there";
  }
}

TEST(CreateDirectoryPath, FailsWhereALevelCannotBeMade) {
  std::wstring base = rvtest::FreshDir("create_path_fail");
  ASSERT_TRUE(rvtest::WriteFileBytes(base + L"\\file", "x"));
  EXPECT_FALSE(CreateDirectoryPath(Narrow(base) + "\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(""));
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
