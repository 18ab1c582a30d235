// Existence and size queries: files, folders, drive roots, large sparse files.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers/FileHelpers.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;

// Each test starts with a fresh folder holding a three-byte file.
class FileQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rvtest::FreshDir("file_query");
    file_ = dir_ + L"\\three.bin";
    ASSERT_TRUE(rvtest::WriteFileBytes(file_, "abc"));
  }
  std::wstring dir_, file_;
};

// Only a real file counts: a folder, a missing name, an empty path and a null pointer all give
// false.
TEST_F(FileQuery, FileExistsOnlyForFiles) {
  struct Case {
    const char* name;
    std::wstring path;
    bool exists;
  } cases[] = {
      {"file", file_, true},
      {"missing", dir_ + L"\\missing.bin", false},
      {"folder", dir_, false},
      {"empty", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, FileExists(c.path.c_str()));
  }
  EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FileQuery, FileSizeInBytes) {
  EXPECT_EQ(3u, GetFileSizeByPath(file_.c_str()));
  EXPECT_EQ(0u, GetFileSizeByPath((dir_ + L"\\missing.bin").c_str()));
  EXPECT_EQ(0u, GetFileSizeByPath(nullptr));
}

// 5 << 30 is 5368709120 bytes, more than 32 bits can hold, so the full 64-bit size must come back.
// The file is sparse, so no data is actually written.
TEST_F(FileQuery, FileSizeBeyondFourGiB) {
  std::wstring big = dir_ + L"\\five-gib.bin";
  ASSERT_TRUE(helperstest::MakeSparseFile(big, 5ull << 30));
  EXPECT_EQ(5368709120ull, GetFileSizeByPath(big.c_str()));
  DeleteFileW(big.c_str());
}

// A folder is found with trailing backslashes or slashes, as a bare drive "C:", or as a root. A
// wildcard pattern, a file and an empty path are refused.
TEST_F(FileQuery, DirectoryExistsForFoldersInAnyForm) {
  std::string d = Narrow(dir_);
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {"C:\\Windows\\", true},
      {"C:/Windows/", true},
      {"C:\\Windows", true},
      {"C:\\", true},
      {"C:", true},
      {d, true},
      {Narrow(file_), false},
      {d + "\\missing", false},
      {"C:\\Win*", false},  // a pattern matches C:\windows, but names no folder
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.exists, DirectoryExists(c.path));
  }
}
