// Benchmark: throughput of the block-wise file hash, from a file and over the same bytes in memory.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "helpers/FileHash.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

}  // namespace

TEST(BenchFileHash, Throughput) {
  const uint64_t size = 1ull << 30;  // 1 GiB, mostly holes, with some data every 16 MiB
  std::wstring path = helperstest::SparseScratchFolder(rvtest::FreshDir("bench_hash")) +
                      L"\\rv-helpers-bench-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  ASSERT_TRUE(helperstest::MakeSparseFile(path, size));
  for (uint64_t at = 0; at < size; at += 16ull << 20)
    ASSERT_TRUE(helperstest::WriteAt(path, at, std::string(4096, static_cast<char>(at >> 20))));

  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  uint32_t fromFile = GetFileHash(helperstest::Narrow(path).c_str());
  QueryPerformanceCounter(&t1);
  // The same rule over a buffer that is already in memory: the hashing alone.
  std::string block(65536, '\0');
  uint32_t inMemory = static_cast<uint32_t>(size);
  for (uint64_t at = 0; at < size; at += block.size()) {
    block.assign(block.size(), '\0');
    if (at % (16ull << 20) == 0) block.replace(0, 4096, 4096, static_cast<char>(at >> 20));
    inMemory = SuperFastHash(block.data(), static_cast<int>(block.size()), inMemory);
  }
  QueryPerformanceCounter(&t2);
  DeleteFileW(path.c_str());

  EXPECT_EQ(inMemory, fromFile);
  double mib = double(size) / (1 << 20);
  printf("bench.filehash: GetFileHash of 1 GiB: %.0f MiB/s (%.2f s); hashing in memory: %.0f MiB/s\n",
         mib / Seconds(t0, t1), Seconds(t0, t1), mib / Seconds(t1, t2));
}
