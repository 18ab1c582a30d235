// The heaps behind OpenSSL's and libcurl's allocations: that both libraries allocate there once
// libcurl is started, and that blocks stay whole when other threads resize and release them.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include "down/curl/CurlGlobal.h"
#include "down/curl/LibraryHeaps.h"

namespace {

TEST(LibraryHeaps, OpenSslAndLibcurlAllocateThereOnceLibcurlIsStarted) {
  ASSERT_TRUE(EnsureCurlGlobal());
  void* ssl = OPENSSL_malloc(100);
  EXPECT_TRUE(IsLibraryBlock(ssl));
  OPENSSL_free(ssl);
  char* escaped = curl_easy_escape(nullptr, "a b", 0);
  ASSERT_NE(escaped, nullptr);
  EXPECT_TRUE(IsLibraryBlock(escaped));
  curl_free(escaped);
  // A block of the C library is not taken for one of theirs.
  void* other = malloc(100);
  EXPECT_FALSE(IsLibraryBlock(other));
  free(other);
}

TEST(LibraryHeaps, ReallocTakesNullAndZeroAsOpenSslHandsThemOver) {
  char* block = static_cast<char*>(LibraryRealloc(nullptr, 10));
  ASSERT_NE(block, nullptr);
  memcpy(block, "0123456789", 10);
  // A size no heap can give fails and keeps the block as it was.
  EXPECT_EQ(LibraryRealloc(block, SIZE_MAX - 8), nullptr);
  EXPECT_EQ(LibraryAlloc(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(memcmp(block, "0123456789", 10), 0);
  EXPECT_EQ(LibraryRealloc(block, 0), nullptr);  // released
  LibraryFree(nullptr);
  EXPECT_TRUE(LibraryHeapsValid());
}

// Each thread allocates blocks stamped with their number; the next thread grows them (contents
// kept) and releases them, so every block is resized and released on another thread, and
// usually on another heap, than the one that made it.
TEST(LibraryHeaps, BlocksPassedBetweenThreadsKeepTheirBytesAndTheHeapsStayWhole) {
  const int kThreads = 12, kBlocks = 400;
  std::vector<std::vector<unsigned char*>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kBlocks; ++i) {
        size_t size = 16 + (i * 37) % 3000;
        unsigned char* block = static_cast<unsigned char*>(LibraryAlloc(size));
        if (block) memset(block, (t * kBlocks + i) & 0xFF, size);
        made[t].push_back(block);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, &damaged, t] {
      int from = (t + 1) % kThreads;
      for (int i = 0; i < kBlocks; ++i) {
        size_t size = 16 + (i * 37) % 3000;
        unsigned char stamp = (from * kBlocks + i) & 0xFF;
        unsigned char* block = static_cast<unsigned char*>(LibraryRealloc(made[from][i], size * 4));
        if (!block) {
          ++damaged[t];
          continue;
        }
        for (size_t k = 0; k < size; ++k) {
          if (block[k] != stamp) {
            ++damaged[t];
            break;
          }
        }
        memset(block, 0, size * 4);
        LibraryFree(block);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "blocks of thread " << (t + 1) % kThreads;
  EXPECT_TRUE(LibraryHeapsValid());
}

}  // namespace
