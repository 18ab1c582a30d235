// What the many-file HTTPS download does with OpenSSL's memory: every OpenSSL allocation of this
// program is counted from its first one. Repeated calls in one process must not add to the bytes
// still held after their threads ended, and a transfer must not allocate its read buffer anew
// for every socket receive.
#include <winsock2.h>
#include <windows.h>

#include <process.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "AllocCount.h"
#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "down/DownApi.h"
#include "down/curl/TlsThread.h"

using namespace downtest;

namespace {

AllocCount g_openssl;
bool g_counting = false;  // false when OpenSSL allocated before main installed the counters

class HttpsThreadState : public HttpsTest {
 public:
  // One NN_Down_nn of the list into a folder of its own, so that every call transfers again.
  int DownInto(const std::string& list, int call) {
    std::string folder = Folder() + "\\call" + std::to_string(call);
    return NN_Down_nn(list.c_str(), folder.c_str(), nullptr, 1, 500);
  }
  // count small files named prefix0.bin, prefix1.bin... served, and their list for the engine.
  std::string ServeFiles(const std::string& prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".bin";
      Serve(name, 20000);
      list += HttpsUrl(MirrorPort(), name) + "\r\n";
    }
    return list;
  }
};

TEST_F(HttpsThreadState, RepeatedCallsLeaveNoOpenSslStateOfTheirThreads) {
  ASSERT_TRUE(g_counting) << "OpenSSL allocated before its allocations could be counted";
  // 24 transfer threads and up to 3 probe threads per call.
  const std::string list = ServeFiles("state", 24);
  // The first call makes what the process keeps: the CA bundle, OpenSSL's caches and tables,
  // the state of the calling thread (it outlives the calls).
  ASSERT_EQ(1, DownInto(list, 0));
  long long bytesBefore = g_openssl.bytes, blocksBefore = g_openssl.blocks;
  const int kCalls = 3;
  for (int call = 1; call <= kCalls; ++call) ASSERT_EQ(1, DownInto(list, call));
  long long grown = g_openssl.bytes - bytesBefore, blocks = g_openssl.blocks - blocksBefore;
  printf("OpenSSL memory held after %d more calls: %+lld bytes in %+lld blocks\n", kCalls, grown,
         blocks);
  // A thread that keeps its state leaves its error queue and its random generators behind:
  // about 4.5 KB in 25 blocks, half a megabyte over these calls' 117 threads.
  EXPECT_LT(grown, 4096);
  EXPECT_LT(blocks, 24);
}

// One engine call on a thread of its own, which ends after it as the installer's workers do.
struct CallerThread {
  HttpsThreadState* test;
  const std::string* list;
  int number;
  int result;
  static unsigned __stdcall Run(void* arg) {
    auto* call = static_cast<CallerThread*>(arg);
    call->result = call->test->DownInto(*call->list, call->number);
    ReleaseThreadTlsState();
    return 0;
  }
};

// The installer calls the engine from worker threads that end after their call, and the engine
// runs one transfer on the calling thread: each such thread frees its OpenSSL state as it ends.
TEST_F(HttpsThreadState, CallersThatEndLeaveNoOpenSslStateOfTheirThreads) {
  ASSERT_TRUE(g_counting) << "OpenSSL allocated before its allocations could be counted";
  const std::string list = ServeFiles("caller", 4);
  auto runCall = [&](int number) {
    CallerThread call{this, &list, number, 0};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CallerThread::Run, &call, 0, nullptr));
    EXPECT_TRUE(thread);
    if (!thread) return 0;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return call.result;
  };
  ASSERT_EQ(1, runCall(100));  // what the process keeps, made by the first call
  long long bytesBefore = g_openssl.bytes, blocksBefore = g_openssl.blocks;
  const int kCalls = 6;
  for (int call = 1; call <= kCalls; ++call) ASSERT_EQ(1, runCall(100 + call));
  long long grown = g_openssl.bytes - bytesBefore, blocks = g_openssl.blocks - blocksBefore;
  printf("OpenSSL memory held after %d more calls from threads of their own: %+lld bytes in %+lld blocks\n", kCalls,
         grown, blocks);
  // A calling thread that keeps its state leaves about 4.5 KB in 25 blocks.
  EXPECT_LT(grown, 4096);
  EXPECT_LT(blocks, 24);
}

TEST_F(HttpsThreadState, ATransferAllocatesItsReadBufferOnce) {
  ASSERT_TRUE(g_counting) << "OpenSSL allocated before its allocations could be counted";
  // About a hundred socket receives of the transfer's read-ahead buffer.
  const size_t kBytes = 8 << 20;
  std::string bytes = Serve("state-large.bin", kBytes);
  long long before = g_openssl.largeAllocations;
  ASSERT_EQ(1, DownInto(HttpsUrl(MirrorPort(), "state-large.bin") + "\r\n", 0));
  long long large = g_openssl.largeAllocations - before;
  printf("OpenSSL blocks of 64 KiB or more allocated for one %zu-byte transfer: %lld\n", kBytes,
         large);
  EXPECT_TRUE(SameBytes(bytes, Target("call0\\state-large.bin")));
  // The transfer's read buffer, once (the size probe reads without read-ahead, in a smaller
  // one). A buffer given back whenever it runs empty comes again at every receive, and under
  // Wine each time costs fresh pages: the transfer ran at a third of its speed.
  EXPECT_GE(large, 1);
  EXPECT_LE(large, 2);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: OpenSSL takes other allocation functions only before its first
  // allocation.
  g_counting = CountOpenSslAllocations(&g_openssl);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
