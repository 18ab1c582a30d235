// The many-file HTTPS download against nginx with the test CA: list shapes, many files at once,
// resume, skip and replacement of final files, temporary files that cannot be resumed.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "down/RemoteSize.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

// Every test below takes its folder, served files and ports from HttpsTest.
class HttpsDownload : public HttpsTest {};

TEST_F(HttpsDownload, OneFileNeedsItsCrlf) {
  std::string bytes = Serve("one.bin", 300000);
  std::string url = HttpsUrl(MirrorPort(), "one.bin");

  LogCapture log;
  // A list with no CRLF at all is refused whole: 0, one "no find" line, and neither the final nor
  // the temporary file is made.
  EXPECT_EQ(0, Down(url));
  EXPECT_EQ(1, log.Count("no find \\r\\n\n"));
  EXPECT_FALSE(TargetExists("one.bin"));
  EXPECT_FALSE(TargetExists("one.bin.kv!"));

  // The same URL with its CRLF is fetched, and the temporary file is gone once the final file is
  // whole.
  EXPECT_EQ(1, Down(url + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target("one.bin")));
  EXPECT_FALSE(TargetExists("one.bin.kv!"));
}

struct ListShape {
  const char* name;
  // A "B" in the tail is replaced by the second file's URL; a tail with no "B" is kept as it
  // stands.
  const char* tail;          // what follows "A\r\n"
  bool secondFetched;
};

class HttpsListShapes : public HttpsTest, public ::testing::WithParamInterface<ListShape> {};

TEST_P(HttpsListShapes, LastLineNeedsNoCrlf) {
  const ListShape& shape = GetParam();
  std::string a = Serve(std::string("a-") + shape.name, 1000);
  std::string b = Serve(std::string("b-") + shape.name, 2000);
  std::string tail = shape.tail;
  size_t at = tail.find("B");
  if (at != std::string::npos) {
    tail.replace(at, 1, HttpsUrl(MirrorPort(), std::string("b-") + shape.name));
  }
  LogCapture log;
  // The "noslash" tail is not a URL: it is skipped without an error, and the call still returns 1
  // for the first file.
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), std::string("a-") + shape.name) + "\r\n" + tail));
  EXPECT_TRUE(SameBytes(a, Target(std::string("a-") + shape.name)));
  EXPECT_EQ(shape.secondFetched, TargetExists(std::string("b-") + shape.name));
  if (shape.secondFetched) {
    EXPECT_TRUE(SameBytes(b, Target(std::string("b-") + shape.name)));
  }
  EXPECT_FALSE(log.Contains("error"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, HttpsListShapes,
                         ::testing::Values(ListShape{"bare", "B", true},
                                           ListShape{"crlf", "B\r\n", true},
                                           ListShape{"noslash", "trailing words", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpsDownload, SeventyFilesAtOnce) {
  // More transfer threads than one system wait takes (64).
  std::vector<std::string> urls, bytes;
  for (int i = 0; i < 70; ++i) {
    std::string name = "many" + std::to_string(i) + ".bin";
    // Each file is 1000 bytes longer than the one before, so a body written under another file's
    // name fails the comparison.
    bytes.push_back(Serve(name, 40000 + i * 1000));
    urls.push_back(HttpsUrl(MirrorPort(), name));
  }
  EXPECT_EQ(1, Down(MirrorList(urls)));
  for (int i = 0; i < 70; ++i) {
    EXPECT_TRUE(SameBytes(bytes[i], Target("many" + std::to_string(i) + ".bin"))) << i;
  }
}

TEST_F(HttpsDownload, TwoCallsAtOnce) {
  // As the application's two workers do: each call its own list and folder, sharing libcurl's
  // start-up and the CA bundle.
  std::vector<std::string> folders = {Folder() + "\\one", Folder() + "\\two"};
  std::vector<std::string> lists(2), bytes;
  for (int i = 0; i < 10; ++i) {
    std::string name = "both" + std::to_string(i) + ".bin";
    bytes.push_back(Serve(name, 200000 + i));
    // Files alternate between the two lists, so file i is expected in folder i % 2; the calls use
    // ids 1 and 2 on threads of their own.
    lists[i % 2] += HttpsUrl(MirrorPort(), name) + "\r\n";
  }
  int results[2] = {0, 0};
  std::thread other(
      [&] { results[1] = NN_Down_nn(lists[1].c_str(), folders[1].c_str(), nullptr, 2, 500); });
  results[0] = NN_Down_nn(lists[0].c_str(), folders[0].c_str(), nullptr, 1, 500);
  other.join();
  EXPECT_EQ(1, results[0]);
  EXPECT_EQ(1, results[1]);
  for (int i = 0; i < 10; ++i) {
    std::string path = folders[i % 2] + "\\both" + std::to_string(i) + ".bin";
    EXPECT_TRUE(SameBytes(bytes[i], rvtest::ReadFileBytes(StringToWString(path)))) << i;
  }
}

TEST_F(HttpsDownload, RemoteSizeOfHttpsLines) {
  Serve("size1.bin", 12345);
  Serve("size2.bin", 54321);
  int stop = 0;
  std::string one = HttpsUrl(MirrorPort(), "size1.bin");
  std::string two = HttpsUrl(MirrorPort(), "size2.bin");
  EXPECT_EQ(12345, GetRemoteSize(one.c_str(), &stop));
  // 12345 + 54321 = 66666: the sizes of the lines add up.
  EXPECT_EQ(12345 + 54321, GetRemoteSize((one + "\r\n" + two).c_str(), &stop));
  // A failed line adds its -1.
  std::string missing = HttpsUrl(MirrorPort(), "nosuch.bin");
  // The missing file counts as -1, so the sum is 12345 - 1 = 12344.
  EXPECT_EQ(12345 - 1, GetRemoteSize((one + "\r\n" + missing).c_str(), &stop));
}

TEST_F(HttpsDownload, ResumesTheTemporaryFileOfAnEarlierCall) {
  std::string bytes = Serve("resume.bin", 1 << 20);
  // The temporary file holds the first 400000 bytes of the real body, so the request must start
  // right after them.
  PutTarget("resume.bin.kv!", bytes.substr(0, 400000));
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "resume.bin") + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target("resume.bin")));
  EXPECT_FALSE(TargetExists("resume.bin.kv!"));
  std::vector<MirrorRequest> gets;
  for (const MirrorRequest& r : MirrorRequestsFor("resume.bin")) {
    if (r.request.compare(0, 4, "GET ") == 0) gets.push_back(r);
  }
  // Exactly one GET goes out, answered with 206 for "bytes=400000-"; it carries 1048576 - 400000 =
  // 648576 bytes, the rest of the file.
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ(206, gets[0].status);
  EXPECT_EQ((1 << 20) - 400000, gets[0].bytesSent);
  EXPECT_EQ("bytes=400000-", gets[0].range);
}

TEST_F(HttpsDownload, WholeFinalFileIsNotFetchedAgain) {
  Serve("whole.bin", 5000);
  // A final file of the remote size is taken as complete without checking its bytes; no GET may
  // reach the mirror.
  std::string mine(5000, 'k');  // the same size, other bytes: proves nothing was fetched
  PutTarget("whole.bin", mine);
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "whole.bin") + "\r\n"));
  EXPECT_EQ(mine, Target("whole.bin"));
  EXPECT_FALSE(TargetExists("whole.bin.kv!"));
  for (const MirrorRequest& r : MirrorRequestsFor("whole.bin")) {
    EXPECT_NE(0, r.request.compare(0, 4, "GET ")) << r.request;
  }
}

TEST_F(HttpsDownload, EmptyRemoteFileArrivesEmpty) {
  Serve("empty.bin", 0);
  // A zero-byte remote file still yields a final file, and no temporary file is left behind.
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "empty.bin") + "\r\n"));
  EXPECT_TRUE(TargetExists("empty.bin"));
  EXPECT_EQ("", Target("empty.bin"));
  EXPECT_FALSE(TargetExists("empty.bin.kv!"));
}

TEST_F(HttpsDownload, FinalFileOfAnotherSizeIsReplaced) {
  std::string bytes = Serve("other.bin", 7000);
  // A 12000-byte final file does not match the 7000-byte remote size, so it is fetched again and
  // replaced.
  PutTarget("other.bin", std::string(12000, 'x'));
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "other.bin") + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target("other.bin")));
}

// Temporary files that a range request cannot complete are fetched again from byte 0.
struct Unresumable {
  const char* name;
  size_t tempSize;
  bool serverIgnoresRange;
};

class HttpsUnresumable : public HttpsTest, public ::testing::WithParamInterface<Unresumable> {};

TEST_P(HttpsUnresumable, StartsAgainFromByteZero) {
  const Unresumable& c = GetParam();
  std::string name = std::string(c.name) + ".bin";
  std::string bytes = Serve(name, 200000);
  // The "longer" case holds 250000 bytes, more than the 200000-byte body; the "ignored" case holds
  // 50000 bytes, which must not remain at the front of the result.
  PutTarget(name + ".kv!", std::string(c.tempSize, 'z'));
  // Only the fault server's "norange/" path ignores the Range header and sends the whole body.
  int port = c.serverIgnoresRange ? FaultPort() : MirrorPort();
  std::string path = c.serverIgnoresRange ? "norange/" + name : name;
  EXPECT_EQ(1, Down(HttpsUrl(port, path) + "\r\n"));
  EXPECT_TRUE(SameBytes(bytes, Target(name)));
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpsUnresumable,
                         ::testing::Values(Unresumable{"longer", 250000, false},
                                           Unresumable{"ignored", 50000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
