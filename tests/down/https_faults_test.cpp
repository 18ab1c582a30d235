// What the many-file HTTPS download refuses and how it recovers: untrusted servers, downgrades,
// error pages, failed probes, broken transfers, bad list lines.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"

using namespace downtest;

namespace {

// A server that must never be trusted or followed: nothing of its answer reaches the folder.
struct Refused {
  const char* name;
  const char* portVar;  // null: the fault server
  const char* path;     // before the file name
};

class HttpsRefused : public HttpsTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(HttpsRefused, NothingIsSaved) {
  const Refused& c = GetParam();
  std::string name = std::string(c.name) + ".bin";
  Serve(name, 30000);
  int port = c.portVar ? EnvPort(c.portVar) : FaultPort();
  ASSERT_NE(0, port);
  EXPECT_EQ(0, Down(HttpsUrl(port, std::string(c.path) + name) + "\r\n"));
  EXPECT_FALSE(TargetExists(name));
  EXPECT_EQ("", Target(name + ".kv!"));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HttpsRefused,
    ::testing::Values(Refused{"unknownca", "RV_TLS_SELFSIGNED_PORT", ""},
                      Refused{"wronghost", "RV_TLS_WRONGHOST_PORT", ""},
                      Refused{"expired", "RV_TLS_EXPIRED_PORT", ""},
                      Refused{"downgrade", nullptr, "plainredirect/"},
                      Refused{"longchain", nullptr, "redirect=8/"},
                      Refused{"notfound", nullptr, "status=404/"},
                      Refused{"servererror", nullptr, "status=500/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpsTest, HttpsRedirectsAreFollowed) {
  std::string bytes = Serve("moved.bin", 30000);
  EXPECT_EQ(1, Down(HttpsUrl(FaultPort(), "redirect=2/moved.bin") + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target("moved.bin")));
}

TEST_F(HttpsTest, MissingFileIsNeverSavedAndKeepsNothing) {
  EXPECT_EQ(0, Down(HttpsUrl(MirrorPort(), "absent.bin") + "\r\n"));
  EXPECT_FALSE(TargetExists("absent.bin"));
  EXPECT_EQ("", Target("absent.bin.kv!"));
}

TEST_F(HttpsTest, FailedProbeKeepsTheFinalFile) {
  std::string mine(9000, 'f');
  PutTarget("kept.bin", mine);
  EXPECT_EQ(0, Down(HttpsUrl(FaultPort(), "status=500/kept.bin") + "\r\n"));
  EXPECT_EQ(mine, Target("kept.bin"));
}

// A HEAD length that differs from what GET delivers: never counted as complete.
TEST_F(HttpsTest, HeadLengthThatDiffersFromTheBodyNeverCompletes) {
  Serve("short.bin", 20000);
  Serve("long.bin", 20000);
  EXPECT_EQ(0, Down(HttpsUrl(FaultPort(), "headclen=15000/short.bin") + "\r\n"));
  EXPECT_EQ(0, Down(HttpsUrl(FaultPort(), "headclen=25000/long.bin") + "\r\n"));
  EXPECT_FALSE(TargetExists("short.bin"));
  EXPECT_FALSE(TargetExists("long.bin"));
}

// A broken transfer keeps its bytes in the .kv! file; the next call completes it.
struct Broken {
  const char* name;
  const char* path;
};

class HttpsBroken : public HttpsTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(HttpsBroken, NextCallResumes) {
  TimeScale fast(10);  // the 10 s low-speed limit becomes 1 s
  const Broken& c = GetParam();
  std::string name = std::string(c.name) + ".bin";
  std::string bytes = Serve(name, 400000);
  EXPECT_EQ(0, Down(HttpsUrl(FaultPort(), std::string(c.path) + name) + "\r\n"));
  EXPECT_FALSE(TargetExists(name));
  std::string part = Target(name + ".kv!");
  EXPECT_GT(part.size(), 0u);
  EXPECT_LE(part.size(), 100000u);
  EXPECT_TRUE(SameBytes(bytes.substr(0, part.size()), part));

  EXPECT_EQ(1, Down(HttpsUrl(FaultPort(), name) + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target(name)));
  std::vector<std::string> requests = RecordedRequests("/" + name);
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(std::string::npos,
            requests.back().find("Range: bytes=" + std::to_string(part.size()) + "-"));
}

INSTANTIATE_TEST_SUITE_P(Faults, HttpsBroken,
                         ::testing::Values(Broken{"reset", "reset=100000/"},
                                           Broken{"stall", "stall=100000/"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines that name no plain file of the folder, or do not fit, are refused; lines before them
// are still fetched, but the call does not report the list complete.
struct BadLine {
  const char* name;
  std::string line;
};

class HttpsBadLine : public HttpsTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(HttpsBadLine, IsRefusedAfterTheLinesBeforeIt) {
  std::string first = Serve(std::string("first-") + GetParam().name, 3000);
  std::string line = GetParam().line;
  size_t at = line.find("PORT");
  if (at != std::string::npos) line.replace(at, 4, std::to_string(MirrorPort()));
  LogCapture log;
  EXPECT_EQ(0, Down(HttpsUrl(MirrorPort(), std::string("first-") + GetParam().name) + "\r\n" +
                    line + "\r\n"));
  EXPECT_EQ(1, log.Count("input szUrl error\n"));
  EXPECT_TRUE(SameBytes(first, Target(std::string("first-") + GetParam().name)));
  EXPECT_FALSE(TargetExists("x.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HttpsBadLine,
    ::testing::Values(BadLine{"empty", "https://127.0.0.1:PORT/"},
                      BadLine{"dots", "https://127.0.0.1:PORT/.."},
                      BadLine{"backslash", "https://127.0.0.1:PORT/a\\x.bin"},
                      BadLine{"colon", "https://127.0.0.1:PORT/x.bin:stream"},
                      BadLine{"duplicate", "https://127.0.0.1:PORT/first-duplicate"},
                      BadLine{"plainhttp", "http://127.0.0.1:PORT/x.bin"},
                      BadLine{"overlong", "https://127.0.0.1:PORT/" + std::string(2100, 'a')},
                      BadLine{"longpath", "https://127.0.0.1:PORT/" + std::string(240, 'b')},
                      // What Windows cannot store, or would store under another name.
                      BadLine{"question", "https://127.0.0.1:PORT/x?.bin"},
                      BadLine{"star", "https://127.0.0.1:PORT/x*.bin"},
                      BadLine{"less", "https://127.0.0.1:PORT/x<.bin"},
                      BadLine{"greater", "https://127.0.0.1:PORT/x>.bin"},
                      BadLine{"pipe", "https://127.0.0.1:PORT/x|.bin"},
                      BadLine{"quote", "https://127.0.0.1:PORT/x\".bin"},
                      BadLine{"control", "https://127.0.0.1:PORT/x\x01.bin"},
                      BadLine{"trailingdot", "https://127.0.0.1:PORT/x.bin."},
                      BadLine{"trailingspace", "https://127.0.0.1:PORT/x.bin "},
                      BadLine{"console", "https://127.0.0.1:PORT/CON"},
                      BadLine{"nul", "https://127.0.0.1:PORT/nul.txt"},
                      BadLine{"port", "https://127.0.0.1:PORT/com1.bin"},
                      BadLine{"portzero", "https://127.0.0.1:PORT/COM0.bin"},
                      BadLine{"samename", "https://127.0.0.1:PORT/FIRST-SAMENAME"},
                      BadLine{"printer", "https://127.0.0.1:PORT/LPT9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary file that cannot be made ends the list there: the transfers already started
// finish and keep their temporary files, the later lines wait for the next call.
TEST_F(HttpsTest, TemporaryFileThatCannotBeMadeEndsTheCall) {
  std::vector<std::string> names = {"before.bin", "blocked.bin", "after.bin"}, bytes, urls;
  for (const std::string& name : names) {
    bytes.push_back(Serve(name, 20000));
    urls.push_back(HttpsUrl(MirrorPort(), name));
  }
  std::string blocker = Folder() + "\\blocked.bin.kv!";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  LogCapture log;
  EXPECT_EQ(0, Down(MirrorList(urls)));
  EXPECT_TRUE(log.Contains("CreateFile error: "));
  EXPECT_TRUE(SameBytes(bytes[0], Target("before.bin.kv!")));
  EXPECT_FALSE(TargetExists("before.bin"));
  EXPECT_FALSE(TargetExists("after.bin.kv!"));

  ASSERT_TRUE(RemoveDirectoryA(blocker.c_str()));
  EXPECT_EQ(1, Down(MirrorList(urls)));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(SameBytes(bytes[i], Target(names[i])));
}

// Two dots inside a name climb nowhere: such a file is fetched like any other.
TEST_F(HttpsTest, DotsInsideANameAreAccepted) {
  std::string bytes = Serve("data..pak", 5000);
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "data..pak") + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target("data..pak")));
}

// The limit the installer checks its folders and listed names against: "<folder>\<name>.kv!" of
// 259 characters is fetched, one more is refused.
TEST_F(HttpsTest, TemporaryPathOf259CharactersIsTheLongest) {
  size_t room = 259 - (Folder().size() + 1) - strlen(".kv!");
  std::string longest = std::string(room, 'n'), over = std::string(room + 1, 'o');
  std::string bytes = Serve(longest, 2000);
  Serve(over, 2000);
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), longest) + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target(longest)));
  LogCapture log;
  EXPECT_EQ(0, Down(HttpsUrl(MirrorPort(), over) + "\r\n"));
  EXPECT_EQ(1, log.Count("input szUrl error\n"));
  EXPECT_FALSE(TargetExists(over));
}

TEST_F(HttpsTest, FolderThatDoesNotFitIsRefused) {
  Serve("x.bin", 1000);  // a file that could be fetched: only the folder stands in the way
  std::string folder = Folder() + "\\" + std::string(300 - Folder().size(), 'd');
  LogCapture log;
  EXPECT_EQ(0, NN_Down_nn((HttpsUrl(MirrorPort(), "x.bin") + "\r\n").c_str(), folder.c_str(),
                          nullptr, 1, 500));
  EXPECT_EQ(1, log.Count("input szPath error\n"));
  EXPECT_FALSE(log.Contains("JudgeDir"));  // refused before any folder is made
}

}  // namespace
