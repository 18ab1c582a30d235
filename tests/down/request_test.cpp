// The exact bytes of each request the socket client sends, as the server received them.
#include <gtest/gtest.h>

#include <string>

#include "DownTestSupport.h"
#include "down/net/Connection.h"
#include "down/net/HttpFetch.h"
#include "down/net/Request.h"

using namespace downtest;

namespace {

// The Accept line of the long GET, compared byte for byte with what the server recorded, so it
// must match the client's text exactly, spaces and line end included.
const std::string kLongGetAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/xaml+xml, "
    "application/vnd.ms-xpsdocument, application/x-ms-xbap, application/x-ms-application, "
    "application/x-silverlight, application/x-shockwave-flash, application/msword, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*\r\n";
// The User-Agent line of the long GET; like the Accept line it goes into the expected request
// unchanged, after any Range line.
const std::string kLongGetAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0 (compatible; "
    "MSIE 6.0; Windows NT 5.1; SV1) ; .NET CLR 2.0.50727; .NET CLR 3.0.04506.30; .NET CLR "
    "3.0.04506.648; .NET CLR 1.1.4322; CIBA)\r\n";

// The host and port of the fault server; one-shot requests name the host alone in "Host: ".
std::string Host() { return "127.0.0.1:" + std::to_string(EnvPort("RV_FAULT_PORT")); }

// The requests recorded for a path, waiting a moment for the server to take them in.
std::vector<std::string> WaitForRequests(const std::string& path, size_t count = 1) {
  // Polls up to 100 times at 20 ms, about two seconds, refreshing got on each round; when fewer
  // than count requests arrive it returns what it has, so the caller's comparison fails instead of
  // waiting on.
  std::vector<std::string> got;
  for (int i = 0; i < 100 && (got = RecordedRequests(path)).size() < count; ++i) Sleep(20);
  return got;
}

// Sends one request with `send` on a fresh connection and waits for its answer.
void SendOn(void (*sendRequest)(SOCKET, const std::string&), const std::string& path) {
  int stop = 0;
  SOCKET sock = INVALID_SOCKET;
  // The stop flag is cleared and ConnWithTime must return 0; because this helper returns void, a
  // failed ASSERT_EQ returns from the helper only, not from the calling test.
  ASSERT_EQ(0, ConnWithTime(&sock, 8, 3, "127.0.0.1", EnvPort("RV_FAULT_PORT"), &stop));
  sendRequest(sock, path);
  char answer[256];
  // The recv result is ignored: the call only keeps the socket open until the server replies or
  // closes.
  recv(sock, answer, sizeof answer, 0);
  closesocket(sock);
}

}  // namespace

// The last two arguments of SendGetRequest are start and length: a zero length sends no Range
// line, otherwise the range ends at start + length - 1.
TEST(Requests, BrowserLikeGetWithAndWithoutRange) {
  SendOn([](SOCKET s, const std::string& p) { SendGetRequest(s, Host().c_str(), p.c_str(), 0, 0); },
         "/req/long-whole");
  // Traced: start 3,334,333 and length 3,332,333 give the end 3,334,333 + 3,332,333 - 1 =
  // 6,666,665, the Range line expected below.
  SendOn([](SOCKET s, const std::string& p) {
    // A range resumed with 1000 bytes done at 3,333,333 of a 3,333,333-byte range.
    SendGetRequest(s, Host().c_str(), p.c_str(), 3333333 + 1000, 3333333 - 1000);
  }, "/req/long-range");
  // A start of 5,000,000,000 with length 1 must come out as bytes=5000000000-5000000000.
  SendOn([](SOCKET s, const std::string& p) {
    SendGetRequest(s, Host().c_str(), p.c_str(), 5000000000LL, 1);  // past 32 bits
  }, "/req/long-big");

  // The long GET keeps this order: request line, Accept, Accept-Language, the optional Range line,
  // User-Agent, Host with the port, then Connection and the blank line.
  auto expected = [](const std::string& path, const std::string& range) {
    return "GET " + path + " HTTP/1.1\r\n" + kLongGetAccept + "Accept-Language: zh-cn\r\n" + range +
           kLongGetAgent + "Host: " + Host() + "\r\nConnection: Keep-Alive\r\n\r\n";
  };
  // Each path was sent once, so exactly one recorded request is expected per path.
  EXPECT_EQ((std::vector<std::string>{expected("/req/long-whole", "")}),
            WaitForRequests("/req/long-whole"));
  EXPECT_EQ((std::vector<std::string>{expected("/req/long-range", "Range: bytes=3334333-6666665\r\n")}),
            WaitForRequests("/req/long-range"));
  EXPECT_EQ((std::vector<std::string>{
                expected("/req/long-big", "Range: bytes=5000000000-5000000000\r\n")}),
            WaitForRequests("/req/long-big"));
}

TEST(Requests, ShortGetWithItsRangeForms) {
  int stop = 0;
  std::string url = "http://" + Host() + "/req/short-plain";
  // With 1 as its fifth argument SendHttpRequest sends the short GET: the token and body given
  // here appear nowhere in the expected text, and Host names the address without the port.
  ASSERT_TRUE(SendHttpRequest(url.c_str(), "ignored: yes\r\n", &stop, &stop, 1, "ignored"));
  // A length of -1 asks for an open range, giving bytes=0-.
  SendOn([](SOCKET s, const std::string& p) { SendShortGetRequest(s, Host().c_str(), p.c_str(), 0, -1); },
         "/req/short-open");
  // Start 100 and length 50 give bytes=100-149.
  SendOn([](SOCKET s, const std::string& p) { SendShortGetRequest(s, Host().c_str(), p.c_str(), 100, 50); },
         "/req/short-range");

  auto expected = [](const std::string& path, const std::string& range, const std::string& host) {
    return "GET " + path + " HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n" + range +
           "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0\r\n"
           "Host: " + host + "\r\nConnection: Keep-Alive\r\n\r\n\r\n";
  };
  EXPECT_EQ((std::vector<std::string>{expected("/req/short-plain", "", "127.0.0.1")}),
            WaitForRequests("/req/short-plain"));
  EXPECT_EQ((std::vector<std::string>{expected("/req/short-open", "Range: bytes=0-\r\n", Host())}),
            WaitForRequests("/req/short-open"));
  EXPECT_EQ((std::vector<std::string>{expected("/req/short-range", "Range: bytes=100-149\r\n", Host())}),
            WaitForRequests("/req/short-range"));
}

namespace {

// The token line goes first exactly as given, Host carries no port, and Content-Length counts the
// body bytes that follow the blank line.
std::string PostText(const std::string& path, const std::string& token, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\n" + token +
         "Accept: */*\r\nContent-Type: application/json;charset=utf-8\r\nHost: 127.0.0.1" +
         "\r\nConnection: Keep-Alive\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A fifth argument of 0 makes SendHttpRequest post body with token as a header line; its result
// only says whether the URL could be split, as the last test shows.
bool Post(const std::string& path, const std::string& token, const std::string& body) {
  int stop = 0;
  int reserved = 0;
  std::string url = "http://" + Host() + path;
  return SendHttpRequest(url.c_str(), token.c_str(), &reserved, &stop, 0, body.c_str());
}

}  // namespace

TEST(Requests, JsonPostCarriesTokenLineAndBodyAsGiven) {
  const std::string token = "_SD_TOKEN_: {\"sign\":\"abc\"}\n";  // the caller's own line end
  ASSERT_TRUE(Post("/event", token, "{\"a\":1}"));
  std::vector<std::string> got = WaitForRequests("/event");
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(PostText("/event", token, "{\"a\":1}"), got[0]);
  // The body {"a":1} is 7 bytes, hence Content-Length: 7, directly followed by the blank line and
  // the body.
  EXPECT_NE(std::string::npos, got[0].find("Content-Length: 7\r\n\r\n{\"a\":1}"));
}

TEST(Requests, PostOf4096BytesOrMoreIsNotSent) {
  const std::string token = "_SD_TOKEN_: t\r\n";
  // fixed is the request with an empty body: 162 bytes, its length written as the single digit 0.
  size_t fixed = PostText("/post/fits", token, "").size();
  // Header and body of exactly 4095 bytes go out; one byte more and nothing is sent.
  std::string fits(4095 - fixed - 3, 'x');  // the length grows from 1 to 4 digits
  // Traced: the body is 4095 - 162 - 3 = 3930 bytes, and 162 - 1 + 4 + 3930 = 4095; one more body
  // byte makes 4096.
  ASSERT_EQ(4095u, PostText("/post/fits", token, fits).size());
  std::string tooLong(4096 - fixed - 3, 'x');
  ASSERT_EQ(4096u, PostText("/post/long", token, tooLong).size());

  EXPECT_TRUE(Post("/post/fits", token, fits));
  EXPECT_TRUE(Post("/post/long", token, tooLong));  // the caller is told nothing
  EXPECT_EQ(1u, WaitForRequests("/post/fits").size());
  // There is nothing to poll for a request that never comes, so a fixed pause gives the server
  // time before its absence is checked.
  Sleep(200);
  EXPECT_TRUE(RecordedRequests("/post/long").empty());
}

TEST(Requests, OneShotRequestEndsAgainstServersThatNeverAnswer) {
  {
    TimeScale scale(10);
    Stopwatch watch;
    EXPECT_TRUE(Post("/silent/event", "", "{}"));
    // With TimeScale(10) in force, the call against the silent server must end within 4 s.
    EXPECT_LT(watch.Ms(), 4000u);
  }
  Stopwatch watch;  // the product's own time-out
  EXPECT_TRUE(Post("/silent/event", "", "{}"));
  // Unscaled, the same call lasts between 9 and 15 s and still returns true.
  EXPECT_GE(watch.Ms(), 9000u);
  EXPECT_LT(watch.Ms(), 15000u);
}

TEST(Requests, OneShotRequestResultOnlyTellsWhetherTheUrlSplit) {
  int stop = 0;
  // No slash after the host makes the split fail, the only case reported as false; a null third
  // pointer is accepted.
  EXPECT_FALSE(SendHttpRequest("http://no-slash", "", nullptr, &stop, 0, "{}"));
  Stopwatch watch;
  // A host that cannot be resolved still returns true, and within 4 s.
  EXPECT_TRUE(SendHttpRequest("http://no-such-host.invalid/event", "", nullptr, &stop, 0, "{}"));
  EXPECT_LT(watch.Ms(), 4000u);
  std::string blackhole = "http://127.0.0.1:" + std::to_string(EnvPort("RV_BLACKHOLE_PORT")) + "/e";
  // Under TimeScale(5) a port that never answers returns true as well.
  TimeScale scale(5);
  EXPECT_TRUE(SendHttpRequest(blackhole.c_str(), "", nullptr, &stop, 0, "{}"));
}
