// The block-wise file hash: known values, 64 KiB block boundaries, and files beyond 2 GiB.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "helpers/FileHash.h"
#include "scratch_files.h"
#include "test_data.h"
#include "test_paths.h"

using helperstest::Narrow;

namespace {

const size_t kBlock = 65536;

std::string Repeat(const std::string& unit, size_t size) {
  std::string out;
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

// The hash as the block rule defines it, from SuperFastHash on whole blocks in memory: a block
// step is a SuperFastHash of 64 KiB (core loop and avalanche, no remainder).
uint32_t BlockwiseInMemory(const std::string& data) {
  uint32_t h = static_cast<uint32_t>(data.size());
  size_t at = 0;
  for (; data.size() - at >= kBlock; at += kBlock) h = SuperFastHash(&data[at], kBlock, h);
  if (at == data.size()) return h;
  return SuperFastHash(&data[at], static_cast<int>(data.size() - at), h);
}

class FileHash : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = rvtest::FreshDir("file_hash"); }
  std::string Write(const std::string& bytes) {
    std::wstring path = dir_ + L"\\f" + std::to_wstring(++files_) + L".bin";
    EXPECT_TRUE(rvtest::WriteFileBytes(path, bytes));
    return Narrow(path);
  }
  std::wstring dir_;
  int files_ = 0;
};

}  // namespace

TEST(SuperFastHash, NullOrEmptyInputGivesZero) {
  EXPECT_EQ(0u, SuperFastHash(nullptr, 5, 1));
  EXPECT_EQ(0u, SuperFastHash("abc", 0, 1));
  EXPECT_EQ(0u, SuperFastHash("abc", -1, 1));
}

TEST_F(FileHash, KnownValues) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t hash;
  } cases[] = {
      {"empty", "", 0},
      {"abc", "abc", 0xD2BE198Au},
      {"abcd", "abcd", 0xDAD8B8DBu},
      {"a", "a", 0x115EA782u},
      {"0xFF cancels its start value", "\xFF", 0},
      {"one block of zeros", std::string(65536, '\0'), 0x0B04DB6Cu},
      {"one block of zeros and one byte", std::string(65537, '\0'), 0x150EBEADu},
      {"two blocks and a tail of abc", Repeat("abc", 131075), 0xF00A60ACu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hash, GetFileHash(Write(c.bytes).c_str()));
  }
}

TEST_F(FileHash, SizesAroundBlockBoundaries) {
  for (size_t size : {kBlock - 1, kBlock, kBlock + 1, kBlock + 2, kBlock + 3, 2 * kBlock - 1,
                      2 * kBlock, 2 * kBlock + 1, 3 * kBlock + 4, 5 * kBlock + 7}) {
    SCOPED_TRACE(size);
    std::string data = rvtest::MixedBytes(size);
    EXPECT_EQ(BlockwiseInMemory(data), GetFileHash(Write(data).c_str()));
  }
}

TEST_F(FileHash, FilesUnderOneBlockAreThePublishedSuperFastHash) {
  for (size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 1000u, 65535u}) {
    SCOPED_TRACE(size);
    std::string data = rvtest::MixedBytes(size);
    EXPECT_EQ(SuperFastHash(data.data(), static_cast<int>(size), static_cast<uint32_t>(size)),
              GetFileHash(Write(data).c_str()));
  }
}

TEST_F(FileHash, StreamIsHashedFromItsStartAndLeftAtItsEnd) {
  std::string data = rvtest::MixedBytes(kBlock + 10);
  FILE* f = fopen(Write(data).c_str(), "rb");
  ASSERT_NE(nullptr, f);
  fseek(f, 1000, SEEK_SET);
  EXPECT_EQ(BlockwiseInMemory(data), HashFileStream(f));
  EXPECT_EQ(static_cast<long>(data.size()), ftell(f));
  fclose(f);
}

TEST_F(FileHash, MissingOrUnreadableFileGivesZero) {
  EXPECT_EQ(0u, GetFileHash(Narrow(dir_ + L"\\missing.bin").c_str()));
  EXPECT_EQ(0u, GetFileHash(nullptr));
  // A stream that cannot be read gives no hash of stale buffer bytes.
  FILE* writeOnly = fopen(Write("abcdefgh").c_str(), "ab");
  ASSERT_NE(nullptr, writeOnly);
  EXPECT_EQ(0u, HashFileStream(writeOnly));
  fclose(writeOnly);
}

// Over 2 GiB the size no longer fits a 32-bit position: the file is still read whole, with the
// low 32 bits of its size as the start value. A sparse file keeps this quick.
struct RemoveFileAtEnd {
  std::wstring path;
  ~RemoveFileAtEnd() { DeleteFileW(path.c_str()); }
};

TEST_F(FileHash, FileBeyondTwoGiBIsHashedWhole) {
  const uint64_t twoGiB = 1ull << 31;
  const uint64_t size = twoGiB + kBlock + 3;
  struct Mark {
    uint64_t at;
    std::string bytes;
  } marks[] = {{0, "head"}, {twoGiB - 2, "xyz"}, {twoGiB + 7, "past 2 GiB"}, {size - 3, "end"}};
  RemoveFileAtEnd big{helperstest::SparseScratchFolder(dir_) + L"\\rv-helpers-hash-" +
                      std::to_wstring(GetCurrentProcessId()) + L".bin"};
  const std::wstring& path = big.path;
  ASSERT_TRUE(helperstest::MakeSparseFile(path, size));
  for (const auto& m : marks) ASSERT_TRUE(helperstest::WriteAt(path, m.at, m.bytes));

  // The expected value, block by block in memory, while the file is hashed beside it.
  uint32_t expected = static_cast<uint32_t>(size);
  std::thread reference([&] {
    std::string block;
    for (uint64_t start = 0; start < size; start += kBlock) {
      block.assign(static_cast<size_t>(std::min<uint64_t>(kBlock, size - start)), '\0');
      for (const auto& m : marks)
        for (size_t i = 0; i < m.bytes.size(); ++i)
          if (m.at + i >= start && m.at + i < start + block.size())
            block[static_cast<size_t>(m.at + i - start)] = m.bytes[i];
      expected = SuperFastHash(block.data(), static_cast<int>(block.size()), expected);
    }
  });
  uint32_t hashed = GetFileHash(Narrow(path).c_str());
  reference.join();
  EXPECT_EQ(expected, hashed);
}
