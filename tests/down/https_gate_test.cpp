// The gate of the HTTPS connection set-ups under more requests than slots: every slot comes
// back whatever way a request fails, every file gets its own result, and a stop ends a call
// whose requests wait at the gate.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "down/DownGlobals.h"
#include "down/curl/CurlCallbacks.h"
#include "down/curl/SecureHandle.h"
#include "down/curl/SetupGate.h"

using namespace downtest;

namespace {

// The gate with this many slots for the life of the object, then the machine's again.
class GateSlots {
 public:
  explicit GateSlots(int slots) { SetSetupSlots(slots); }
  ~GateSlots() { SetSetupSlots(0); }
};

// A request of the test's own that takes a slot and keeps it: a connection to the black hole,
// which is never made, until its connect time-out gives the slot back.
class SlotHolder {
 public:
  static const DWORD kHoldMs = 9000;

  SlotHolder() : connecting_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~SlotHolder() {
    if (thread_.joinable()) thread_.join();
    CloseHandle(connecting_);
  }
  void Start() {
    thread_ = std::thread([this] {
      std::string url = HttpsUrl(EnvPort("RV_BLACKHOLE_PORT"), "held.bin");
      CURL* handle = OpenSecureHandle(url.c_str(), SslCtxFunctionQuiet);
      curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kHoldMs));
      curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, Opening);
      curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
      result_ = PerformWithSetupGate(handle, nullptr);
      curl_easy_cleanup(handle);
    });
  }
  // Whether the holder got its slot (its socket opens only then) within ms.
  bool HoldsWithin(DWORD ms) { return WaitForSingleObject(connecting_, ms) == WAIT_OBJECT_0; }
  // Waits until its connection timed out and it gave its slot back.
  CURLcode Join() {
    thread_.join();
    return result_;
  }

 private:
  static curl_socket_t Opening(void* self, curlsocktype, curl_sockaddr* address) {
    SetEvent(static_cast<SlotHolder*>(self)->connecting_);
    return socket(address->family, address->socktype, address->protocol);
  }
  HANDLE connecting_;
  std::thread thread_;
  std::atomic<CURLcode> result_{CURLE_OK};
};

class HttpsGate : public HttpsTest {
 protected:
  // count files prefix0.bin ... served, their URLs on the port and their bytes.
  std::vector<std::string> ServeFiles(const std::string& prefix, int count, size_t size,
                                      int port, std::vector<std::string>* urls) {
    std::vector<std::string> bytes;
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".bin";
      bytes.push_back(Serve(name, size));
      urls->push_back(HttpsUrl(port, name));
    }
    return bytes;
  }
};

// Requests that fail before their connection stands (refused, untrusted, expired) and after it
// (an error status, a hang-up, a reset in the body), mixed with good files, several times the
// slots: a slot that one of them kept would hold every later request at the gate for ever.
TEST_F(HttpsGate, FailuresOnEitherSideOfTheConnectionGiveTheirSlotsBack) {
  GateSlots two(2);
  struct Failing {
    const char* name;
    int port;
    const char* path;  // before the name
  } failing[] = {
      {"refused", RefusingPort(), ""},
      {"untrusted", EnvPort("RV_TLS_SELFSIGNED_PORT"), ""},
      {"expired", EnvPort("RV_TLS_EXPIRED_PORT"), ""},
      {"wronghost", EnvPort("RV_TLS_WRONGHOST_PORT"), ""},
      {"notfound", FaultPort(), "status=404/"},
      {"hangup", FaultPort(), "hangup/"},
      {"reset", FaultPort(), "reset=50000/"},
  };
  std::vector<std::string> goodUrls;
  std::vector<std::string> good = ServeFiles("good", 8, 120000, MirrorPort(), &goodUrls);
  std::vector<std::string> urls;
  for (size_t i = 0; i < goodUrls.size(); ++i) {
    urls.push_back(goodUrls[i]);
    if (i < sizeof failing / sizeof failing[0]) {
      const Failing& f = failing[i];
      ASSERT_NE(0, f.port) << f.name;
      Serve(std::string(f.name) + ".bin", 120000);
      urls.push_back(HttpsUrl(f.port, std::string(f.path) + f.name + ".bin"));
    }
  }
  ResetPeakSetupsInFlight();
  {
    BackgroundDown call(MirrorList(urls), Folder(), 1);
    ASSERT_TRUE(call.EndsWithin(60000)) << "the call hangs at the gate";
    EXPECT_EQ(0, call.Result());
  }
  for (size_t i = 0; i < good.size(); ++i) {
    EXPECT_TRUE(SameBytes(good[i], Target("good" + std::to_string(i) + ".bin"))) << i;
  }
  for (const Failing& f : failing) EXPECT_FALSE(TargetExists(std::string(f.name) + ".bin"));
  EXPECT_EQ(0, SetupsInFlight());
  EXPECT_GE(PeakSetupsInFlight(), 1);
  EXPECT_LE(PeakSetupsInFlight(), 2);

  // Every slot is back: a next call gets through the gate as a first one would.
  std::vector<std::string> againUrls;
  std::vector<std::string> again = ServeFiles("again", 4, 120000, MirrorPort(), &againUrls);
  BackgroundDown next(MirrorList(againUrls), Folder(), 1);
  ASSERT_TRUE(next.EndsWithin(30000)) << "the next call hangs at the gate";
  EXPECT_EQ(1, next.Result());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_TRUE(SameBytes(again[i], Target("again" + std::to_string(i) + ".bin"))) << i;
  }
}

// A request of the test's own holds the one slot while a call's requests wait behind it: its
// size probes (the holder came first), or its transfers (the holder took the slot when the
// first transfer told the window of its start, before its connection). A stop ends the call at
// once, while the holder still has the slot; the call's own slots are all back afterwards.
struct Waiting {
  const char* name;
  bool transfers;
};

class HttpsGateStop : public HttpsGate, public ::testing::WithParamInterface<Waiting> {};

// On the window's thread: the first sample starts the holder and returns once it has its slot,
// so the transfer that sent the sample reaches the gate behind it.
struct HoldAtFirstSample {
  SlotHolder* holder;
  bool started = false;

  static void OnSample(const ProgressMessage&, void* self) {
    HoldAtFirstSample* hook = static_cast<HoldAtFirstSample*>(self);
    if (hook->started) return;
    hook->started = true;
    hook->holder->Start();
    hook->holder->HoldsWithin(10000);
  }
};

TEST_P(HttpsGateStop, EndsTheCallWhileItsRequestsWait) {
  GateSlots one(1);
  std::vector<std::string> urls;
  std::vector<std::string> bytes = ServeFiles(GetParam().name, 5, 2 << 20, ThrottledPort(), &urls);
  SlotHolder holder;
  HoldAtFirstSample hook{&holder};
  ProgressWindow window(ProgressWindow::kTransfers);
  if (GetParam().transfers) {
    window.OnMessage(HoldAtFirstSample::OnSample, &hook);
  } else {
    holder.Start();
  }
  const int id = 5150;
  BackgroundDown call(MirrorList(urls), Folder(), id, window.hwnd());
  ASSERT_TRUE(holder.HoldsWithin(30000));
  Sleep(500);  // the call's requests reach the gate
  EXPECT_FALSE(call.EndsWithin(0));
  EXPECT_EQ(1, SetupsInFlight());  // the holder's
  Stopwatch watch;
  EXPECT_EQ(1, NN_Stop(id));
  EXPECT_TRUE(call.EndsWithin(3000));
  printf("the stop ended the call in %llu ms\n", watch.Ms());
  EXPECT_LT(watch.Ms(), 3000u);  // the holder keeps its slot for 9 s
  EXPECT_EQ(-199, call.Result());
  EXPECT_EQ(1, SetupsInFlight());

  EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, holder.Join());
  EXPECT_EQ(0, SetupsInFlight());
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string name = GetParam().name + std::to_string(i) + ".bin";
    EXPECT_FALSE(TargetExists(name));
    std::string part = Target(name + ".kv!");
    EXPECT_TRUE(SameBytes(bytes[i].substr(0, part.size()), part)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, HttpsGateStop,
                         ::testing::Values(Waiting{"probes", false}, Waiting{"transfers", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
