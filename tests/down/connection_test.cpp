// Connections with attempts, time-outs and stop flags, host look-ups, and piecewise receives.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "DownTestSupport.h"
#include "down/net/Connection.h"
#include "down/net/Request.h"
#include "down/net/Resolve.h"

using namespace downtest;

namespace {

// Fills the engine's log templates with an attempt number, the way the log prints them; text past
// 63 characters is cut.
std::string Formatted(const char* format, int value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

TEST(ConnWithTime, ConnectsAndKeepsTheTimeOuts) {
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  ASSERT_EQ(0, ConnWithTime(&sock, 3, 2, "127.0.0.1", EnvPort("RV_FAULT_PORT"), &stop));
  DWORD timeout = 0;
  int len = sizeof timeout;
  getsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), &len);
  // The first argument, 3, is kept as a 3000 ms receive time-out on the connected socket.
  EXPECT_EQ(3000u, timeout);
  u_long pending = 0;
  // FIONREAD succeeds only on a valid socket.
  EXPECT_EQ(0, ioctlsocket(sock, FIONREAD, &pending));  // a live, blocking socket
  closesocket(sock);
}

TEST(ConnWithTime, RefusedPortFailsEachAttemptAtOnce) {
  LogCapture log;
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  Stopwatch watch;  // the product's values: 15 attempts of 8 s
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "127.0.0.1", RefusingPort(), &stop));
  // A refusal comes back at once, so 15 attempts fit in 5 s instead of 15 times 8 s.
  EXPECT_LT(watch.Ms(), 5000u);
  EXPECT_EQ(1, log.Count(kLogConnGiveUp));
  // Attempts are numbered from 0, so the fifteenth carries 14.
  EXPECT_EQ(1, log.Count(Formatted(kLogConnTimeout, 14)));
}

TEST(ConnWithTime, SilentHostUsesEveryAttemptThenGivesUp) {
  TimeScale scale(20);  // 1 s attempts become 200 ms
  LogCapture log;
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  Stopwatch watch;
  EXPECT_EQ(-1, ConnWithTime(&sock, 1, 3, "127.0.0.1", EnvPort("RV_BLACKHOLE_PORT"), &stop));
  // Three 200 ms attempts take 600 ms; 550 leaves room for timer granularity.
  EXPECT_GE(watch.Ms(), 550u);
  std::vector<std::string> want = {Formatted(kLogConnTimeout, 0), Formatted(kLogConnTimeout, 1),
                                   Formatted(kLogConnTimeout, 2), kLogConnGiveUp};
  // Exactly one time-out line per attempt, 0 to 2, then the give-up line, and nothing else.
  EXPECT_EQ(want, log.Messages());
}

TEST(ConnWithTime, SilentHostAtTheRealTimeOut) {
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  Stopwatch watch;
  EXPECT_EQ(-1, ConnWithTime(&sock, 1, 2, "127.0.0.1", EnvPort("RV_BLACKHOLE_PORT"), &stop));
  // Unscaled, two 1 s attempts take about 2 s.
  EXPECT_GE(watch.Ms(), 1900u);
  EXPECT_LT(watch.Ms(), 4000u);
}

TEST(ConnWithTime, RaisedFlagsAndBadArgumentsFailWithoutAnAttempt) {
  LogCapture log;
  int raised = 1, clear = 0;
  SOCKET sock = INVALID_SOCKET;
  int port = EnvPort("RV_BLACKHOLE_PORT");
  Stopwatch watch;
  // The raised flag, raised second flag, empty host and null flag cases below must each fail at
  // once and log nothing.
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "127.0.0.1", port, &raised));
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "127.0.0.1", port, &clear, &raised));
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "127.0.0.1", port, &raised, &clear));
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "", port, &clear));
  EXPECT_EQ(-1, ConnWithTime(&sock, 8, 15, "127.0.0.1", port, nullptr));
  // Under 1000 ms shows that no 8 s attempt was started by any of the five calls.
  EXPECT_LT(watch.Ms(), 1000u);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(ConnectServer, ConnectsRefusesAndHonoursTheStopFlag) {
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  ASSERT_EQ(0, ConnectServer(&sock, "127.0.0.1", EnvPort("RV_FAULT_PORT"), &stop));
  closesocket(sock);
  ASSERT_EQ(0, ConnectServer(&sock, "localhost", EnvPort("RV_FAULT_PORT"), &stop));
  closesocket(sock);

  Stopwatch watch;
  EXPECT_EQ(-1, ConnectServer(&sock, "127.0.0.1", RefusingPort(), &stop));
  // On failure the socket is set to 0, not INVALID_SOCKET.
  EXPECT_EQ(0u, sock);
  EXPECT_LT(watch.Ms(), 3000u);
  stop = 1;
  // A raised flag fails the call even on a port that accepts.
  EXPECT_EQ(-1, ConnectServer(&sock, "127.0.0.1", EnvPort("RV_FAULT_PORT"), &stop));
}

TEST(ResolveHost, NamesWithinTheLimit) {
  in_addr address = {};
  ASSERT_TRUE(ResolveHost("localhost", &address));
  EXPECT_EQ(inet_addr("127.0.0.1"), address.s_addr);
  EXPECT_FALSE(ResolveHost(std::string(131, 'a').c_str(), &address));  // longer than the record
  EXPECT_FALSE(ResolveHost("no-such-host.invalid", &address));
}

namespace {

// A resolver that answers 127.0.0.1 for any name, after a delay: the system's resolver, slow.
std::atomic<DWORD> g_lookupDelayMs{0};
// The counters let a test see whether a look-up ran and whether it finished.
std::atomic<int> g_lookupsStarted{0};
std::atomic<int> g_lookupsEnded{0};

bool SlowLookup(const char*, in_addr* address) {
  ++g_lookupsStarted;
  Sleep(g_lookupDelayMs);
  address->s_addr = inet_addr("127.0.0.1");
  ++g_lookupsEnded;
  return true;
}

class SlowResolver {
 public:
  // Resets the counters and installs SlowLookup as the engine's look-up; the destructor clears it
  // with nullptr.
  explicit SlowResolver(DWORD delayMs) {
    g_lookupDelayMs = delayMs;
    g_lookupsStarted = g_lookupsEnded = 0;
    SetHostLookup(SlowLookup);
  }
  ~SlowResolver() { SetHostLookup(nullptr); }
};

}  // namespace

// The answer of the timed look-up is the one used: the system is not asked again (for a name
// it cannot resolve, here), and a connection follows.
TEST(ResolveHost, AnswerWithinTheLimitIsUsed) {
  // A 1000 ms answer is well inside the 2500 ms limit.
  SlowResolver slow(1000);
  in_addr address = {};
  EXPECT_TRUE(ResolveHost("mirror.slow.invalid", &address));
  EXPECT_EQ(inet_addr("127.0.0.1"), address.s_addr);
  int stop = 0;
  SOCKET sock = 0;
  EXPECT_EQ(0, ConnectServer(&sock, "mirror.slow.invalid", EnvPort("RV_FAULT_PORT"), &stop));
  closesocket(sock);
  // One look-up for ResolveHost and one for ConnectServer, both through the hook.
  EXPECT_EQ(2, g_lookupsStarted.load());
}

// A look-up past 2500 ms fails the call at the limit; the look-up is abandoned, not killed: it
// runs to its end on its own.
TEST(ResolveHost, LateAnswerIsAbandonedAtTheLimit) {
  SlowResolver slow(6000);
  in_addr address = {};
  Stopwatch watch;
  EXPECT_FALSE(ResolveHost("late.slow.invalid", &address));
  // Bounds around the 2500 ms limit, well before the 6000 ms the look-up takes.
  EXPECT_GE(watch.Ms(), 2400u);
  EXPECT_LT(watch.Ms(), 5500u);
  int stop = 0;
  SOCKET sock = 0;
  EXPECT_EQ(-1, ConnectServer(&sock, "late.slow.invalid", EnvPort("RV_FAULT_PORT"), &stop));
  // No look-up had ended when both calls returned, so neither call waited for its look-up.
  EXPECT_EQ(0, g_lookupsEnded.load());
  // Waits up to 200 times 50 ms, 10 s, for both abandoned look-ups to finish before the test ends.
  for (int i = 0; i < 200 && g_lookupsEnded < 2; ++i) Sleep(50);
  EXPECT_EQ(2, g_lookupsEnded.load());
}

namespace {

struct Pieces {
  std::vector<int> sizes;
  int* stopAfterTwo = nullptr;  // raised once two pieces are counted, as a stop call would
};

int CountPiece(int n, void* user) {
  Pieces* pieces = static_cast<Pieces*>(user);
  pieces->sizes.push_back(n);
  // Raised right after the second piece is recorded.
  if (pieces->stopAfterTwo && pieces->sizes.size() == 2) *pieces->stopAfterTwo = 1;
  return 0;
}

SOCKET Ask(const std::string& path) {
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  // On a failed connection the socket is returned as ConnWithTime left it; callers check it
  // against INVALID_SOCKET.
  if (ConnWithTime(&sock, 8, 3, "127.0.0.1", EnvPort("RV_FAULT_PORT"), &stop) != 0) return sock;
  SendGetRequest(sock, "127.0.0.1", path.c_str(), 0, 0);
  return sock;
}

}  // namespace

TEST(RecvWithTime, CountsEveryPieceOfAtMost256Bytes) {
  PutWwwFile("k1000.bin", PatternBytes(1000));
  // The test expects the 1000 received bytes to equal the file alone.
  SOCKET sock = Ask("/raw/k1000.bin");
  ASSERT_NE(INVALID_SOCKET, sock);
  Sleep(300);  // the whole answer waits in the socket
  int stop1 = 0, stop2 = 0;
  Pieces pieces;
  std::string buffer(1000, '\0');
  EXPECT_EQ(1000, RecvWithTime(sock, &buffer[0], 1000, 0, 8, &stop1, &stop2, CountPiece, nullptr,
                               &pieces));
  // 1000 = 3 times 256 + 232.
  EXPECT_EQ((std::vector<int>{256, 256, 256, 232}), pieces.sizes);
  EXPECT_EQ(PatternBytes(1000), buffer);
  closesocket(sock);
}

TEST(RecvWithTime, StopRaisedBetweenPiecesEndsTheCallAfterThatPiece) {
  PutWwwFile("k1000.bin", PatternBytes(1000));
  SOCKET sock = Ask("/raw/k1000.bin");
  ASSERT_NE(INVALID_SOCKET, sock);
  Sleep(300);  // all 1000 bytes arrive together, yet the flag is seen after the second piece
  int stop1 = 0, stop2 = 0;
  Pieces pieces;
  pieces.stopAfterTwo = &stop2;
  std::string buffer(1000, '\0');
  // Two pieces of 256 give 512; the rest stays in the socket.
  EXPECT_EQ(512, RecvWithTime(sock, &buffer[0], 1000, 0, 8, &stop1, &stop2, CountPiece, nullptr,
                              &pieces));
  EXPECT_EQ((std::vector<int>{256, 256}), pieces.sizes);
  EXPECT_EQ(PatternBytes(1000).substr(0, 512), buffer.substr(0, 512));
  closesocket(sock);
}

TEST(RecvWithTime, ReturnsWhatArrivedBeforeAStall) {
  TimeScale scale(10);  // 8 s become 800 ms
  PutWwwFile("k2000.bin", PatternBytes(2000));
  SOCKET sock = Ask("/stall=300/k2000.bin");
  ASSERT_NE(INVALID_SOCKET, sock);
  int stop1 = 0, stop2 = 0;
  std::string buffer(4096, '\0');
  Stopwatch watch;
  int n = RecvWithTime(sock, &buffer[0], 4096, 0, 8, &stop1, &stop2, nullptr, nullptr, nullptr);
  buffer.resize(n);
  size_t headEnd = buffer.find("\r\n\r\n");
  ASSERT_NE(std::string::npos, headEnd);
  // Only 300 body bytes follow the head's blank line before the server stalls; the call returns
  // them once the scaled 800 ms time-out passes.
  EXPECT_EQ(300u, buffer.size() - headEnd - 4);
  // 700 rather than 800 leaves room for timer granularity.
  EXPECT_GE(watch.Ms(), 700u);
  closesocket(sock);
}

TEST(RecvWithTime, EndsOnClosedConnectionOrRaisedFlag) {
  LogCapture log;
  SOCKET sock = Ask("/hangup/x");
  ASSERT_NE(INVALID_SOCKET, sock);
  int stop1 = 0, stop2 = 0;
  char buffer[64];
  // The connection is closed without data, so the call returns 0 and logs "Failed recv".
  EXPECT_EQ(0, RecvWithTime(sock, buffer, 64, 0, 8, &stop1, &stop2, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, log.Count("Failed recv\n"));
  closesocket(sock);

  sock = Ask("/silent/x");
  ASSERT_NE(INVALID_SOCKET, sock);
  // Raised before the call, so it returns 0 within 500 ms even though the server sends nothing.
  stop2 = 1;
  Stopwatch watch;
  EXPECT_EQ(0, RecvWithTime(sock, buffer, 64, 0, 8, &stop1, &stop2, nullptr, nullptr, nullptr));
  EXPECT_LT(watch.Ms(), 500u);
  // A null buffer with both flags clear also returns 0.
  EXPECT_EQ(0, RecvWithTime(sock, nullptr, 64, 0, 8, &stop1, &stop1, nullptr, nullptr, nullptr));
  closesocket(sock);
}
