// The many-file HTTPS download stays bounded under hostile servers and long lists: memory for
// hundreds of transfers, time for probes that never answer, disk for bodies that never end.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "down/curl/LiveTransfers.h"
#include "down/curl/SetupGate.h"

using namespace downtest;

namespace {

class HttpsBounds : public HttpsTest {};

// A long list in one call: with a receive buffer of libcurl's maximum (10 MiB each) and every
// transfer at once it exhausted a 32-bit address space; with a thread per transfer, all at once,
// Wine's megabyte per thread made it peak at 250 MB. At most 64 transfers are live at once, and
// their connections are made at most one per processor at a time.
TEST_F(HttpsBounds, TwoHundredFilesInOneCall) {
  const int files = 200;
  const size_t size = 2 << 20;  // two seconds each at the throttled mirror's 1 MB/s: all overlap
  std::vector<std::string> urls, bytes;
  for (int i = 0; i < files; ++i) {
    std::string name = "list" + std::to_string(i) + ".bin";
    bytes.push_back(Serve(name, size));
    urls.push_back(HttpsUrl(ThrottledPort(), name));
  }
  ResetPeakLiveTransfers();
  ResetSetupCounts();
  EXPECT_EQ(1, Down(MirrorList(urls)));
  for (int i = 0; i < files; ++i) {
    EXPECT_TRUE(SameBytes(bytes[i], Target("list" + std::to_string(i) + ".bin"))) << i;
  }
  EXPECT_GT(PeakLiveTransfers(), 1);
  EXPECT_LE(PeakLiveTransfers(), 64);
  printf("at most %d transfers live, %d connections in the making (of %d slots)\n",
         PeakLiveTransfers(), PeakSetupsInFlight(), SetupSlots());
  EXPECT_GE(PeakSetupsInFlight(), 1);
  EXPECT_LE(PeakSetupsInFlight(), SetupSlots());
  EXPECT_EQ(0, SetupsInFlight());
}

// A server that never completes the connection, or accepts TLS and never answers the HEAD,
// costs a probe its connect time-out or its low-speed limit, not the call for ever.
struct Mute {
  const char* name;
  bool blackhole;     // else the fault server's "silent"
};

class HttpsMuteProbe : public HttpsBounds, public ::testing::WithParamInterface<Mute> {};

TEST_P(HttpsMuteProbe, EndsTheCallWithAFailure) {
  TimeScale fast(10);  // connect time-out 1.5 s, low-speed limit 1 s
  std::string name = std::string(GetParam().name) + ".bin";
  Serve(name, 1000);
  std::string url = GetParam().blackhole ? HttpsUrl(EnvPort("RV_BLACKHOLE_PORT"), name)
                                         : HttpsUrl(FaultPort(), "silent/" + name);
  BackgroundDown call(url + "\r\n", Folder(), 1);
  // The fault server keeps a silent connection for a minute; the black hole for ever.
  ASSERT_TRUE(call.EndsWithin(40000));
  EXPECT_EQ(0, call.Result());
  EXPECT_FALSE(TargetExists(name));
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpsMuteProbe,
                         ::testing::Values(Mute{"blackhole", true}, Mute{"silent", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probes see the stop flag: a stop during the listing ends the call at once with -199, and
// the stop call returns once it has.
TEST_F(HttpsBounds, StopWhileProbingEndsTheCall) {
  std::string list;
  for (int i = 0; i < 3; ++i) list += HttpsUrl(FaultPort(), "silent/p" + std::to_string(i)) + "\r\n";
  const int id = 4242;
  BackgroundDown call(list, Folder(), id);
  Sleep(1500);  // well inside the first probe
  EXPECT_FALSE(call.EndsWithin(0));
  std::atomic<int> stopped{-1};
  std::thread stopper([&] { stopped = NN_Stop(id); });
  // At the product's values each silent probe alone would hold the call 10 s.
  EXPECT_TRUE(call.EndsWithin(8000));
  stopper.join();
  EXPECT_EQ(1, stopped.load());
  EXPECT_TRUE(call.EndsWithin(0));
  EXPECT_EQ(-199, call.Result());
}

// A body longer than the size its HEAD gave never grows the temporary file past that size,
// in this call or the next.
struct LongBody {
  const char* name;
  const char* options;
};

class HttpsLongBody : public HttpsBounds, public ::testing::WithParamInterface<LongBody> {};

TEST_P(HttpsLongBody, TemporaryFileStaysWithinTheRemoteSize) {
  TimeScale fast(10);
  std::string name = std::string(GetParam().name) + ".bin";
  Serve(name, 200000);
  std::string url = HttpsUrl(FaultPort(), std::string(GetParam().options) + name) + "\r\n";
  for (int call = 0; call < 2; ++call) {
    BackgroundDown down(url, Folder(), 1);
    ASSERT_TRUE(down.EndsWithin(40000));
    EXPECT_EQ(0, down.Result());
    EXPECT_FALSE(TargetExists(name));
    EXPECT_LE(Target(name + ".kv!").size(), 150000u) << "call " << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpsLongBody,
    ::testing::Values(LongBody{"announced", "headclen=150000/"},
                      LongBody{"unannounced", "headclen=150000/clen=none/"},
                      LongBody{"endless", "headclen=150000/clen=none/endless/"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
