// The small-file fetch into the caller's buffer: what it stores, and when it stores nothing.
#include <gtest/gtest.h>

#include <string>

#include "DownTestSupport.h"
#include "down/net/HttpFetch.h"
#include "helpers/StringConv.h"

using namespace downtest;

namespace {

struct Fetched {
  int result;
  int length;
  std::string buffer;  // the whole buffer (260 bytes, as the application's)
};

Fetched Fetch(const std::string& url, int capacity = 260, char fill = '\0') {
  Fetched f{-1, -7, std::string(capacity, fill)};
  f.result = HttpDownToBuffer(StringToWString(url).c_str(), &f.buffer[0], &f.length, capacity);
  return f;
}

std::string Url(const std::string& path) { return LocalUrl(EnvPort("RV_FAULT_PORT"), path); }

class HttpFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PutWwwFile("version.dat", "1.0.42\r\n");
    PutWwwFile("big.dat", std::string(300, 'v'));
    PutWwwFile("v259.dat", std::string(259, 'v'));
    PutWwwFile("v260.dat", std::string(260, 'v'));
  }
};

}  // namespace

TEST_F(HttpFetch, StoresTheWholeBodyAndItsLength) {
  for (const char* path : {"version.dat", "redirect=3/version.dat"}) {
    Fetched f = Fetch(Url(path));
    EXPECT_EQ(1, f.result) << path;
    EXPECT_EQ(8, f.length) << path;
    EXPECT_EQ("1.0.42\r\n" + std::string(252, '\0'), f.buffer) << path;
  }
  // The longest body leaves room for the terminator, which the fetch writes itself.
  Fetched longest = Fetch(Url("v259.dat"), 260, 'x');
  EXPECT_EQ(1, longest.result);
  EXPECT_EQ(259, longest.length);
  EXPECT_EQ(std::string(259, 'v') + '\0', longest.buffer);
}

TEST_F(HttpFetch, StoresNothingUnlessTheWholeBodyFits) {
  struct Case { const char* path; int result; } cases[] = {
      {"cut=5/version.dat", 1},             // the head arrived whole, the body fell short
      {"big.dat", 0},                       // longer than the 260-byte buffer
      {"v260.dat", 0},                      // fills it, with no room for the terminator
      {"clen=4294967296/version.dat", 0},   // a length beyond 32 bits
      {"status=404/version.dat", 0},
      {"redirect=5/version.dat", 0},        // the size probe gives up after 5 requests
      {"raw/version.dat", 0},               // no HTTP answer at all
      {"splithead/version.dat", 0},         // the size probe reads the head with one receive
  };
  for (const Case& c : cases) {
    Fetched f = Fetch(Url(c.path));
    EXPECT_EQ(c.result, f.result) << c.path;
    EXPECT_EQ(-7, f.length) << c.path;
    EXPECT_EQ(std::string(260, '\0'), f.buffer) << c.path;
  }
}

TEST_F(HttpFetch, OnlyHttpAndRefusedPortsFailFast) {
  Fetched https = Fetch("https://127.0.0.1:" + std::to_string(EnvPort("RV_FAULT_PORT")) +
                        "/https-only/version.dat");
  EXPECT_EQ(0, https.result);
  EXPECT_TRUE(RecordedRequests("/https-only/version.dat").empty());  // no network use

  // A port where nothing listens: every attempt is refused at once, not after its 10 s.
  Stopwatch watch;
  Fetched refused = Fetch("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/v.dat");
  EXPECT_EQ(0, refused.result);
  EXPECT_LT(watch.Ms(), 3000u);  // 15 attempts
}
