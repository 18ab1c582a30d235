// The writing thread: files of every size through the ring of pieces, byte for byte, one
// after another; a failed write is reported and does not spill into the next file.
#include <gtest/gtest.h>

#include <random>

#include "archive/OutputWriter.h"
#include "test_paths.h"

namespace {

HANDLE CreateForWriting(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST(OutputWriter, FilesOfEverySizeInOddPiecesComeOutWhole) {
  std::wstring dir = rvtest::FreshDir("writer");
  std::mt19937 rng(5);
  COutputWriter writer;
  // Empty, smaller than a piece, exactly one, and several pieces with a partial last one.
  for (size_t size : {size_t(0), size_t(1000), size_t(1) << 20, size_t(5500000), size_t(77)}) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::wstring path = dir + L"\\f" + std::to_wstring(size);
    HANDLE file = CreateForWriting(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    writer.Begin(file);
    for (size_t at = 0; at < size;) {
      size_t piece = std::min<size_t>(size - at, 1 + rng() % 300000);
      ASSERT_TRUE(writer.Write(bytes.data() + at, piece));
      at += piece;
    }
    EXPECT_TRUE(writer.Finish());
    CloseHandle(file);
    EXPECT_TRUE(rvtest::ReadFileBytes(path) == bytes) << size;
  }
}

TEST(OutputWriter, FailedWriteIsReportedAndTheNextFileIsWritten) {
  std::wstring dir = rvtest::FreshDir("writer_fail");
  ASSERT_TRUE(rvtest::WriteFileBytes(dir + L"\\ro", ""));
  HANDLE readOnly = CreateFileW((dir + L"\\ro").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, readOnly);
  std::string bytes(3000000, 'x');
  COutputWriter writer;
  writer.Begin(readOnly);
  bool written = writer.Write(bytes.data(), bytes.size());
  EXPECT_FALSE(written && writer.Finish());
  writer.Finish();
  CloseHandle(readOnly);

  HANDLE file = CreateForWriting(dir + L"\\next");
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  writer.Begin(file);
  EXPECT_TRUE(writer.Write(bytes.data(), bytes.size()));
  EXPECT_TRUE(writer.Finish());
  CloseHandle(file);
  EXPECT_EQ(bytes, rvtest::ReadFileBytes(dir + L"\\next"));
}

}  // namespace
