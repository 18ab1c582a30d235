// The write callback of the libcurl transfers: where the data of a transfer lands in its
// temporary file, and what it refuses.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "down/CurlTask.h"
#include "down/curl/CurlCallbacks.h"
#include "helpers/StringConv.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace {

class CurlWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = WStringToString(rvtest::FreshDir("CurlWrite")) + "\\part.bin.kv!";
    task_.pszTempPath = &path_[0];
  }
  void TearDown() override {
    if (task_.fp) fclose(task_.fp);
  }
  // The callback on the text as one item per byte, as libcurl hands the body over.
  size_t Write(std::string text) { return CurlWriteCallback(&text[0], 1, text.size(), &task_); }
  std::string File() const { return rvtest::ReadFileBytes(StringToWString(path_)); }
  void PutFile(const std::string& bytes) {
    ASSERT_TRUE(rvtest::WriteFileBytes(StringToWString(path_), bytes));
  }

  std::string path_;
  CurlTask task_;
};

TEST_F(CurlWrite, DataFollowsTheResumedPartUpToTheRemoteSize) {
  PutFile("abc");
  task_.dRemoteSize = 9;
  EXPECT_EQ(3u, Write("def"));
  EXPECT_EQ(3u, Write("ghi"));
  // One byte past the remote size ends the transfer and writes nothing.
  EXPECT_EQ(static_cast<size_t>(-1), Write("j"));
  fflush(task_.fp);
  EXPECT_EQ("abcdefghi", File());
}

TEST_F(CurlWrite, BytesAddedToTheFileFromElsewhereDoNotMoveTheTransfer) {
  // The callback counts the file's length itself instead of asking for it at every write.
  PutFile("abc");
  task_.dRemoteSize = 9;
  ASSERT_EQ(3u, Write("def"));
  fflush(task_.fp);
  FILE* other = fopen(path_.c_str(), "ab");
  ASSERT_NE(nullptr, other);
  fputs("XYZ", other);
  fclose(other);
  EXPECT_EQ(3u, Write("ghi"));
  fflush(task_.fp);
  EXPECT_EQ("abcdefghi", File());
}

TEST_F(CurlWrite, AMissingTemporaryFileIsNotMadeAnew) {
  // The range was asked from the file's length when the transfer began: a file made anew would
  // hold the rest of the body at its start.
  task_.dRemoteSize = 9;
  EXPECT_EQ(static_cast<size_t>(-1), Write("def"));
  EXPECT_EQ(nullptr, task_.fp);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path_.c_str()));
}

// The temporary file swapped for a link between the transfer's measure and its first data: the
// data is refused, never written into the file the link names.
TEST_F(CurlWrite, ATemporaryFileThatIsALinkIsNotWrittenThrough) {
  std::wstring outside = rvtest::FreshDir("CurlWrite_outside") + L"\\keep.bin";
  ASSERT_TRUE(rvtest::WriteFileBytes(outside, "abc"));
  helperstest::ScopedFileLink link(StringToWString(path_), outside);
  ASSERT_TRUE(link.made());
  task_.dRemoteSize = 9;
  EXPECT_EQ(static_cast<size_t>(-1), Write("def"));
  if (task_.fp) fflush(task_.fp);
  EXPECT_EQ(nullptr, task_.fp);
  EXPECT_EQ("abc", rvtest::ReadFileBytes(outside));
}

}  // namespace
