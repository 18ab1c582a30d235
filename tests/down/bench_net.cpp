// Benchmark program: one NN_Down_n1 call under Wine, from the mirrors the launcher names
// (RV_BENCH_URLS, "|"-separated) of the file RV_BENCH_FILE into RV_BENCH_OUT; or the receive
// loop alone over one connection, the ceiling of this environment. Prints seconds and bytes for
// the launcher's table under the name RV_BENCH_NAME.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DownTestSupport.h"
#include "down/DownApi.h"
#include "down/net/Connection.h"
#include "down/net/Request.h"
#include "down/net/Response.h"
#include "down/net/Url.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

TEST(BenchNet, SegmentedDownload) {
  std::string urls = Env("RV_BENCH_URLS"), out = Env("RV_BENCH_OUT"), name = Env("RV_BENCH_NAME");
  std::string file = Env("RV_BENCH_FILE");
  ASSERT_FALSE(urls.empty() || out.empty() || name.empty() || file.empty())
      << "run through the bench launcher";
  std::string list;
  for (size_t at = 0; at <= urls.size();) {
    size_t bar = urls.find('|', at);
    if (bar == std::string::npos) bar = urls.size();
    list += urls.substr(at, bar - at) + "\r\n";
    at = bar + 1;
  }
  std::string folder = WStringToString(rvtest::WinPath(out));
  Stopwatch watch;
  int result = NN_Down_n1(list.c_str(), folder.c_str(), nullptr, 1, 500);
  double seconds = watch.Ms() / 1000.0;
  ASSERT_EQ(1, result);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((folder + "\\" + file).c_str(), GetFileExInfoStandard, &data));
  long long bytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  printf("BENCH %s %.3f %lld\n", name.c_str(), seconds, bytes);
}

// The first RV_BENCH_BYTES of the file from the first mirror, received exactly as a range
// thread receives (reads of 204800 bytes in watched pieces of at most 256), written nowhere.
TEST(BenchNet, ReceiveCeiling) {
  std::string url = Env("RV_BENCH_URLS"), name = Env("RV_BENCH_NAME");
  long long want = _atoi64(Env("RV_BENCH_BYTES").c_str());
  ASSERT_FALSE(url.empty() || name.empty() || want <= 0) << "run through the bench launcher";
  char host[1024], path[1024];
  int port = 0, stop = 0;
  ASSERT_EQ(1, SplitHttpUrl(url.substr(0, url.find('|')).c_str(), host, &port, path));
  SOCKET sock = INVALID_SOCKET;
  ASSERT_EQ(0, ConnWithTime(&sock, 8, 3, host, port, &stop));
  Stopwatch watch;
  SendGetRequest(sock, host, path, 0, want);
  char head[512];
  int n = recv(sock, head, sizeof head, 0);
  int bodyStart = ResponseHeadEnd(head, n);
  ASSERT_GT(bodyStart, 0);
  long long got = n - bodyStart;
  std::vector<char> buffer(204800);
  while (got < want) {
    int piece = RecvWithTime(sock, buffer.data(), static_cast<int>(want - got < 204800 ? want - got : 204800),
                             0, 8, &stop, &stop, nullptr, nullptr, nullptr);
    if (piece <= 0) break;
    got += piece;
  }
  double seconds = watch.Ms() / 1000.0;
  closesocket(sock);
  ASSERT_EQ(want, got);
  printf("BENCH %s %.3f %lld\n", name.c_str(), seconds, got);
}
