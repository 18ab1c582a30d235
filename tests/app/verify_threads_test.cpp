// Hashing and verification threads: 200 at once over one cache, and the wait for all of them.
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <vector>

#include "app/CheckThreads.h"
#include "test_paths.h"
#include "verify_support.h"

using namespace apptest;

namespace {

const int kFiles = 200;

TEST(VerifyThreads, TwoHundredAtOnceKeepTheCacheConsistent) {
  std::wstring dir = rvtest::FreshDir("threads200");
  PartRecords parts;
  std::vector<std::wstring> paths;
  for (int i = 0; i < kFiles; ++i) {
    std::wstring name = L"data" + std::to_wstring(i) + L".pak";
    paths.push_back(dir + L"\\" + name);
    ASSERT_TRUE(rvtest::WriteFileBytes(paths.back(), Content(i, 1000 + 37 * i)));
    parts.push_back(ListedAs("data" + std::to_string(i) + ".pak", paths.back()));
  }
  parts[7].dwHash ^= 0x10;  // one bad file
  FileHashCache cache;
  TimingRecorder timing;
  FileVerifier verifier(parts, cache, timing.Sink());

  for (int round = 0; round < 2; ++round) {
    std::vector<VerifySlot> slots(kFiles);
    std::vector<void*> args;
    for (int i = 0; i < kFiles; ++i) {
      slots[i].name = L"data" + std::to_wstring(i) + L".pak";
      slots[i].path = paths[i];
      slots[i].verifier = &verifier;
      args.push_back(&slots[i]);
    }
    RunThreadGroup(VerifyThread, args);
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(i == 7 ? 0 : 1, slots[i].result) << i;
    EXPECT_EQ(static_cast<size_t>(kFiles - 1), cache.Size());
    EXPECT_FALSE(cache.Contains(paths[7]));
  }
  // The second round hashed only the bad file again.
  EXPECT_EQ(static_cast<size_t>(kFiles + 1), timing.Count());
}

TEST(VerifyThreads, HashThreadsFillTheirSlots) {
  std::wstring dir = rvtest::FreshDir("hash_slots");
  PartRecords parts;
  FileHashCache cache;
  FileVerifier verifier(parts, cache);
  std::vector<HashSlot> slots(3);
  const std::string contents[] = {Content(1, 10), Content(2, 70000), ""};
  std::vector<void*> args;
  for (int i = 0; i < 3; ++i) {
    slots[i].path = dir + L"\\data" + std::to_wstring(i);
    ASSERT_TRUE(rvtest::WriteFileBytes(slots[i].path, contents[i]));
    slots[i].present = true;
    slots[i].expected = HashOf(slots[i].path) ^ (i == 1 ? 1 : 0);
    slots[i].verifier = &verifier;
    args.push_back(&slots[i]);
  }
  RunThreadGroup(HashThread, args);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(HashOf(slots[i].path), slots[i].computed) << i;
    EXPECT_EQ(i != 1, slots[i].check.matched) << i;
    EXPECT_EQ(i != 1, verifier.Remember(slots[i].path, slots[i].check)) << i;
  }
  EXPECT_EQ(2u, cache.Size());
}

// Threads that end in a known order far apart: the wait returns only after the last one.
std::atomic<int> g_ended{0};
unsigned __stdcall SleepThenCount(void* ms) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(ms)));
  ++g_ended;
  return 0;
}

TEST(VerifyThreads, WaitCoversEveryGroupOf64) {
  for (int count : {1, 64, 65, 130, 200}) {
    g_ended = 0;
    std::vector<HANDLE> threads;
    for (int i = 0; i < count; ++i) {
      // The very last thread of the list sleeps longest, in the last group.
      uintptr_t ms = i == count - 1 ? 300 : (i % 7);
      threads.push_back(reinterpret_cast<HANDLE>(
          _beginthreadex(nullptr, 0, SleepThenCount, reinterpret_cast<void*>(ms), 0, nullptr)));
      ASSERT_NE(nullptr, threads.back());
    }
    threads.insert(threads.begin() + count / 2, nullptr);  // a thread that never started
    WaitForThreads(threads);
    EXPECT_EQ(count, g_ended.load()) << count;
    for (HANDLE h : threads)
      if (h) CloseHandle(h);
  }
}

}  // namespace
