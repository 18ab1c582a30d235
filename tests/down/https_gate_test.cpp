// The gate of the TLS set-ups under more requests than slots: every slot comes back whatever
// way a request fails, every file gets its own result, a stop ends a call whose requests wait at
// the gate, connections that wait on a silent host hold no slot, a wait at the gate costs no
// request its connect time-out and a stop ends it (at the context's creation and again at the
// server's answer), and a redirect's connection passes the gate too.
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
#include "down/DownGlobals.h"
#include "down/curl/HttpsSize.h"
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

// The stop flag of a request of the test's own: raised by the test, or by the watchdog once ms
// passed, so that a request that waits at the gate for a slot that leaked fails the test at once
// and says so instead of holding it until ctest's time-out.
class Watchdog {
 public:
  explicit Watchdog(DWORD ms) : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, ms] {
      if (WaitForSingleObject(wake_, ms) != WAIT_TIMEOUT) return;
      fired_ = true;
      WriteStopFlag(&flag_, 1);
    });
  }
  ~Watchdog() {
    SetEvent(wake_);
    thread_.join();
    CloseHandle(wake_);
  }
  int* Flag() { return &flag_; }
  void Raise() { WriteStopFlag(&flag_, 1); }
  // Whether the watchdog raised the flag (its request was still running when time was up).
  bool Fired() const { return fired_; }

 private:
  HANDLE wake_;
  int flag_ = 0;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

const char kLeaked[] = "the watchdog stopped a request that still waited at the gate: a slot leaked";

// A request of the test's own that takes a slot and keeps it: its connection to the mirror
// stands, and its TLS context, made inside the gate, is prepared for the hold's time before it
// fails the request.
class SlotHolder {
 public:
  explicit SlotHolder(DWORD holdMs = 9000)
      : holdMs_(holdMs), holding_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        watchdog_(holdMs + 60000) {}
  ~SlotHolder() {
    if (thread_.joinable()) thread_.join();
    CloseHandle(holding_);
  }
  void Start() {
    thread_ = std::thread([this] {
      std::string url = HttpsUrl(MirrorPort(), "held.bin");
      CURL* handle = OpenSecureHandle(url.c_str(), Hold);
      curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
      result_ = PerformWithSetupGate(handle, Hold, watchdog_.Flag());
      curl_easy_cleanup(handle);
    });
  }
  // Whether the holder got its slot within ms.
  bool HoldsWithin(DWORD ms) { return WaitForSingleObject(holding_, ms) == WAIT_OBJECT_0; }
  // Waits until its hold ended and it gave its slot back.
  CURLcode Join() {
    thread_.join();
    EXPECT_FALSE(watchdog_.Fired()) << "the holder: " << kLeaked;
    return result_;
  }

 private:
  static CURLcode Hold(CURL*, void*, void* self) {
    SlotHolder* holder = static_cast<SlotHolder*>(self);
    SetEvent(holder->holding_);
    Sleep(holder->holdMs_);
    return CURLE_ABORTED_BY_CALLBACK;
  }
  DWORD holdMs_;
  HANDLE holding_;
  Watchdog watchdog_;
  std::thread thread_;
  std::atomic<CURLcode> result_{CURLE_OK};
};

// A TCP relay on 127.0.0.1 to a server's port, for one connection: what the client sends goes
// on at once, what the server answers is held until Release() when asked (a TLS handshake then
// waits for the server's answer as long as the test wants).
class AnswerRelay {
 public:
  AnswerRelay(int serverPort, bool holdAnswer)
      : listener_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)), serverPort_(serverPort),
        accepted_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        spoke_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        released_(CreateEventW(nullptr, TRUE, holdAnswer ? FALSE : TRUE, nullptr)) {
    sockaddr_in address = Loopback(0);
    int length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~AnswerRelay() {
    Release();
    closesocket(listener_);  // ends a wait for a client that never came
    thread_.join();
    for (HANDLE event : {accepted_, spoke_, released_}) CloseHandle(event);
  }
  int Port() const { return port_; }
  // The client's TCP connection stands; its first bytes (a TLS hello) went on to the server.
  bool AcceptedWithin(DWORD ms) { return WaitForSingleObject(accepted_, ms) == WAIT_OBJECT_0; }
  bool SpokeWithin(DWORD ms) { return WaitForSingleObject(spoke_, ms) == WAIT_OBJECT_0; }
  void Release() { SetEvent(released_); }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
  }
  static bool SendAll(SOCKET to, const char* data, int n) {
    for (int sent = 0, k; sent < n; sent += k) {
      if ((k = send(to, data + sent, n - sent, 0)) <= 0) return false;
    }
    return true;
  }
  // Copies from one socket to the other until either side ends; then ends the sending side.
  static void Pump(SOCKET from, SOCKET to, HANDLE firstBytes) {
    char buffer[16384];
    for (int n; (n = recv(from, buffer, sizeof buffer, 0)) > 0 && SendAll(to, buffer, n);) {
      if (firstBytes) SetEvent(firstBytes);
    }
    shutdown(to, SD_SEND);
  }
  void Run() {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    SetEvent(accepted_);
    SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(serverPort_);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::thread up([&] { Pump(client, server, spoke_); });
      WaitForSingleObject(released_, INFINITE);
      Pump(server, client, nullptr);
      up.join();
    }
    closesocket(server);
    closesocket(client);
  }

  SOCKET listener_;
  int port_ = 0;
  int serverPort_;
  HANDLE accepted_, spoke_, released_;
  std::thread thread_;
};

// A port on 127.0.0.1 that completes every TCP connection (the system's backlog) and never
// reads from it: a TLS hello sent there gets no answer.
class MuteListener {
 public:
  MuteListener() : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    int length = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(socket_, SOMAXCONN) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~MuteListener() { closesocket(socket_); }
  int Port() const { return port_; }

 private:
  SOCKET socket_;
  int port_ = 0;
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
  ResetSetupCounts();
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

  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, holder.Join());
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

// A host that never answers holds no slot while its connections wait: one that drops the
// connection's packets (the black hole: the TCP connect waits), one that completes TCP and
// never answers the TLS hello (the handshake waits). Sixteen files and two slots end in about two
// connect time-outs, the probes' and the transfers' second probes, each all at once (plus up to
// a second each for libcurl to notice a time-out that a wait at the gate moved). The bound leaves
// a whole time-out more for a busy machine: when the waits held slots they took eight rounds of
// a time-out each, for the probes and again for the transfers, and probes on four threads four
// rounds, then the transfers' one.
struct Silent {
  const char* name;
  bool tlsWaits;  // the connection stands: each one enters the gate for its hello
};

class HttpsGateSilent : public HttpsGate, public ::testing::WithParamInterface<Silent> {};

TEST_P(HttpsGateSilent, SixteenFilesEndWithinTwoConnectTimeOuts) {
  TimeScale scaled(30);  // connect time-out 4.5 s
  const ULONGLONG timeoutMs = static_cast<ULONGLONG>(SecureConnectTimeoutMs());
  GateSlots two(2);
  MuteListener mute;
  int port = GetParam().tlsWaits ? mute.Port() : EnvPort("RV_BLACKHOLE_PORT");
  ASSERT_NE(0, port);
  const int files = 16;  // as many as the listing's probe threads: one round of them
  std::string list;
  for (int i = 0; i < files; ++i) list += HttpsUrl(port, "silent" + std::to_string(i)) + "\r\n";
  ResetSetupCounts();
  Stopwatch watch;
  BackgroundDown call(list, Folder(), 1);
  ASSERT_TRUE(call.EndsWithin(60000));
  printf("%d files failed in %llu ms (connect time-out %llu ms)\n", files, watch.Ms(), timeoutMs);
  EXPECT_EQ(0, call.Result());
  EXPECT_GE(watch.Ms(), timeoutMs * 2);
  EXPECT_LT(watch.Ms(), timeoutMs * 3 + 2500);
  // The listing's probe and the transfer's second one, each on a connection of its own.
  EXPECT_EQ(GetParam().tlsWaits ? 2 * files : 0, GatedConnections());
  EXPECT_LE(PeakSetupsInFlight(), 2);
  EXPECT_EQ(0, SetupsInFlight());
}

INSTANTIATE_TEST_SUITE_P(Hosts, HttpsGateSilent,
                         ::testing::Values(Silent{"dropped", false}, Silent{"mute", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A request that waits for a slot, where its TLS context is made (the slot holder came first)
// or where the server's answer to its hello arrives (the holder took the slot it gave back
// meanwhile): a stop ends it while the holder keeps the slot; without a stop the wait, longer
// than the connect time-out, is added to that time-out and the request succeeds after it.
struct GateWait {
  const char* name;
  bool atAnswer;
  bool stop;
};

class HttpsGateWait : public HttpsGate, public ::testing::WithParamInterface<GateWait> {};

TEST_P(HttpsGateWait, AStopEndsTheWaitAndNoWaitFailsTheRequest) {
  const GateWait& row = GetParam();
  TimeScale scaled(20);  // connect time-out 3 s: the connection's own steps have that much room
  const DWORD timeoutMs = static_cast<DWORD>(SecureConnectTimeoutMs());
  GateSlots one(1);
  std::string name = std::string("waited-") + row.name + ".bin";
  Serve(name, 5000);
  AnswerRelay relay(MirrorPort(), row.atAnswer);
  // A stopped request must end long before the holder gives its slot back.
  SlotHolder holder(row.stop ? timeoutMs * 2 : timeoutMs + 2000);
  Watchdog watchdog(60000);
  if (!row.atAnswer) {
    holder.Start();
    ASSERT_TRUE(holder.HoldsWithin(30000));
  }
  Stopwatch watch;
  std::atomic<double> size{0.0};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread request([&] {
    size = GetHttpsFileSize(HttpsUrl(relay.Port(), name).c_str(), watchdog.Flag());
    SetEvent(done);
  });
  if (row.atAnswer) {
    // Its hello sent, the request gives its slot back until the answer comes; the holder takes it.
    ASSERT_TRUE(relay.SpokeWithin(30000));
    for (int i = 0; i < 1000 && SetupsInFlight() != 0; ++i) Sleep(10);
    ASSERT_EQ(0, SetupsInFlight());
    holder.Start();
    ASSERT_TRUE(holder.HoldsWithin(30000));
    relay.Release();
  } else {
    ASSERT_TRUE(relay.AcceptedWithin(30000));
  }
  Sleep(300);  // the request reaches the gate
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(done, 0));
  EXPECT_EQ(1, SetupsInFlight());  // the holder's
  if (row.stop) {
    Stopwatch stopped;
    watchdog.Raise();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 3000));
    printf("the stop ended the request in %llu ms\n", stopped.Ms());
    EXPECT_EQ(-1.0, size.load());
    EXPECT_EQ(1, SetupsInFlight());  // the holder still has its slot
  } else {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 60000));
    printf("the probe ended after %llu ms (connect time-out %lu ms)\n", watch.Ms(), timeoutMs);
    EXPECT_FALSE(watchdog.Fired()) << kLeaked;
    EXPECT_EQ(5000.0, size.load());
    EXPECT_GT(watch.Ms(), static_cast<ULONGLONG>(timeoutMs));
  }
  request.join();
  CloseHandle(done);
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, holder.Join());
  EXPECT_EQ(0, SetupsInFlight());
}

INSTANTIATE_TEST_SUITE_P(Waits, HttpsGateWait,
                         ::testing::Values(GateWait{"context_stop", false, true},
                                           GateWait{"context_nostop", false, false},
                                           GateWait{"answer_stop", true, true},
                                           GateWait{"answer_nostop", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every connection of a request passes the gate, a redirect's too: files behind a redirect
// make two connections per request (the probe's, the transfer's), and all of them are counted
// at the gate, never more than its slots at once.
TEST_F(HttpsGate, EveryConnectionOfARedirectPassesTheGate) {
  GateSlots two(2);
  const int files = 6;
  std::vector<std::string> urls, bytes;
  for (int i = 0; i < files; ++i) {
    std::string name = "redirected" + std::to_string(i) + ".bin";
    bytes.push_back(Serve(name, 100000));
    urls.push_back(HttpsUrl(FaultPort(), "redirect=1/" + name));
  }
  ResetSetupCounts();
  EXPECT_EQ(1, Down(MirrorList(urls)));
  size_t connections = 0;
  for (int i = 0; i < files; ++i) {
    std::string name = "redirected" + std::to_string(i) + ".bin";
    EXPECT_TRUE(SameBytes(bytes[i], Target(name))) << name;
    size_t redirected = RecordedRequests("/redirect=1/" + name).size();
    size_t served = RecordedRequests("/" + name).size();
    EXPECT_EQ(2u, redirected) << name;  // the probe and the transfer
    EXPECT_EQ(redirected, served) << name;
    connections += redirected + served;  // none is reused
  }
  EXPECT_EQ(static_cast<int>(connections), GatedConnections());
  EXPECT_GE(PeakSetupsInFlight(), 1);
  EXPECT_LE(PeakSetupsInFlight(), 2);
  EXPECT_EQ(0, SetupsInFlight());
}

}  // namespace
