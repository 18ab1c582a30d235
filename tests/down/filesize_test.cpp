// Size probes of remote files: redirects, length headers, failed answers, and FTP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DownTestSupport.h"
#include "down/RemoteSize.h"
#include "down/net/FileSize.h"

using namespace downtest;

namespace {

// Asks the fault server for the size of one path with the stop flag clear, so only the server's
// answer decides the result: the size in bytes, or -1.
long long Probe(const std::string& path) {
  int stop = 0;
  return GetHttpFileSize(LocalUrl(EnvPort("RV_FAULT_PORT"), path).c_str(), &stop);
}

class FileSize : public ::testing::Test {
 protected:
  // Written once for the whole suite: a 1234-byte body, plus two files whose bytes are a whole
  // answer rather than a body (a 301 without a Location header, and a banner that is not HTTP),
  // which the "raw/" paths below serve as they stand.
  static void SetUpTestSuite() {
    PutWwwFile("s1234.bin", PatternBytes(1234));
    PutWwwFile("no-location.txt", "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n");
    PutWwwFile("not-http.txt", "SSH-2.0-OpenSSH\r\n");
  }
};

}  // namespace

TEST_F(FileSize, FollowsUpToFourRedirects) {
  LogCapture log;
  // Four hops still end at the file: one "Jmp" line per hop and no other log line.
  EXPECT_EQ(1234, Probe("redirect=4/s1234.bin"));
  EXPECT_EQ(4, log.Count("Jmp\n"));
  EXPECT_EQ(4u, log.Messages().size());

  log.Clear();
  // A fifth hop is one too many: five "Jmp" lines, then the single "no http 6" that ends every
  // failed probe.
  EXPECT_EQ(-1, Probe("redirect=5/s1234.bin"));
  EXPECT_EQ((std::vector<std::string>{"Jmp\n", "Jmp\n", "Jmp\n", "Jmp\n", "Jmp\n", "no http 6\n"}),
            log.Messages());
}

TEST_F(FileSize, ReadsTheLengthHeaderExactly) {
  LogCapture log;
  // 4294967295 is 2^32 - 1, so the length is read past 32-bit signed range; a zero length is a
  // real size, not a failure.
  EXPECT_EQ(4294967295LL, Probe("clen=4294967295/s1234.bin"));
  EXPECT_EQ(0, Probe("clen=0/s1234.bin"));
  EXPECT_TRUE(log.Messages().empty());

  // Each malformed answer is retried: its line is logged five times and the server records five
  // requests for the path before the probe gives up.
  struct Case { const char* path; const char* line; } cases[] = {
      {"lowerclen/s1234.bin", "no http 4\n"},  // the name is matched with its case
      {"clen=none/s1234.bin", "no http 4\n"},
      {"raw/not-http.txt", "no http 1\n"},
      {"hangup/s1234.bin", "recv error\n"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(-1, Probe(c.path)) << c.path;
    EXPECT_EQ(5, log.Count(c.line)) << c.path;
    EXPECT_EQ(1, log.Count("no http 6\n")) << c.path;
    EXPECT_EQ(5u, RecordedRequests("/" + std::string(c.path)).size()) << c.path;
  }
}

TEST_F(FileSize, FailedAnswersAreRetriedFiveTimes) {
  LogCapture log;
  // A 404 also costs five requests, yet only the final "no http 6" is logged.
  EXPECT_EQ(-1, Probe("status=404/s1234.bin"));
  EXPECT_EQ(5u, RecordedRequests("/status=404/s1234.bin").size());
  EXPECT_EQ((std::vector<std::string>{"no http 6\n"}), log.Messages());  // retried silently

  log.Clear();
  // Each of the five attempts follows the 301, logs "Jmp", then fails with "no http 2" for the
  // missing Location.
  EXPECT_EQ(-1, Probe("raw/no-location.txt"));
  EXPECT_EQ(5, log.Count("Jmp\n"));
  EXPECT_EQ(5, log.Count("no http 2\n"));
}

TEST_F(FileSize, SplitAndConnectionFailuresEndAtOnce) {
  LogCapture log;
  int stop = 0;
  // A URL without a path slash, or one with a 2100-byte path, fails while splitting, so no request
  // is sent and no retry is made.
  EXPECT_EQ(-1, GetHttpFileSize("http://no-slash", &stop));
  EXPECT_EQ(-1, GetHttpFileSize(("http://h/" + std::string(2100, 'p')).c_str(), &stop));
  EXPECT_EQ(2, log.Count("SplitUrl error\n"));
  // With the stop flag set, the connect step fails at once with a single log line.
  stop = 1;
  EXPECT_EQ(-1, GetHttpFileSize(LocalUrl(EnvPort("RV_FAULT_PORT"), "s1234.bin").c_str(), &stop));
  EXPECT_EQ(1, log.Count("Http ConnWithTime error\n"));
}

TEST_F(FileSize, FtpSizesAreNeverKnown) {
  LogCapture log;
  int stop = 0;
  std::string url = "ftp://127.0.0.1:" + std::to_string(EnvPort("RV_FAULT_PORT")) + "/f";
  // The connection to the fault server succeeds, yet FTP never yields a size, and nothing is
  // logged.
  EXPECT_EQ(-1, GetFtpFileSize(url.c_str(), &stop));  // connected, and still no size
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(-1, GetFtpFileSize("ftp://host", &stop));
  EXPECT_EQ(1, log.Count("SplitUrl error\n"));
  stop = 1;
  EXPECT_EQ(-1, GetFtpFileSize(url.c_str(), &stop));
  EXPECT_EQ(1, log.Count("Ftp ConnWithTime error\n"));
}

TEST_F(FileSize, RemoteSizeOfALineByItsScheme) {
  LogCapture log;
  int stop = 0;
  std::string http = LocalUrl(EnvPort("RV_FAULT_PORT"), "s1234.bin");
  std::string ftp = "ftp://127.0.0.1:" + std::to_string(EnvPort("RV_FAULT_PORT")) + "/f";
  EXPECT_EQ(1234, GetRemoteSize(http.c_str(), &stop));
  // A trailing CRLF ends the line and does not change the size.
  EXPECT_EQ(1234, GetRemoteSize((http + "\r\n").c_str(), &stop));
  EXPECT_EQ(-1, GetRemoteSize(ftp.c_str(), &stop));
  EXPECT_EQ(-1, GetRemoteSize(("http://h/" + std::string(2048, 'p')).c_str(), &stop));
  EXPECT_TRUE(log.Messages().empty());
  // An unknown scheme gives 0 rather than -1, and logs that no protocol matched.
  EXPECT_EQ(0, GetRemoteSize("file://a/b", &stop));
  EXPECT_EQ(1, log.Count("JudgeProtocol null\n"));

  // Several lines add up, a failed one with its -1.
  EXPECT_EQ(1234 + 1234 - 1, GetRemoteSize((http + "\r\n" + http + "\r\n" + ftp).c_str(), &stop));

  // https goes to libcurl's probe: nothing listens there, so it fails.
  std::string https = "https://127.0.0.1:" + std::to_string(RefusingPort()) + "/a";
  EXPECT_EQ(-1, GetRemoteSize(https.c_str(), &stop));
}
