// Mirrors that misbehave during a segmented download: one ignores Range, one dies mid-range,
// one reports another size, one redirects, and a list that no mirror can serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DownTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

std::string FaultUrl(int listener, const std::string& path) {
  return LocalUrl(EnvPort("RV_FAULT_PORTS", listener), path);
}

std::string NginxUrl(int mirror, const std::string& name) {
  return LocalUrl(MirrorPorts()[mirror], name);
}

class MirrorFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    file_ = name_ + ".bin";
    dir_ = rvtest::FreshDir(name_);
  }
  // A file of `size` bytes on every server.
  void Serve(size_t size) { PutWwwFile(file_, PatternBytes(size, static_cast<unsigned>(size))); }
  int Down(const std::vector<std::string>& urls) {
    return NN_Down_n1(MirrorList(urls).c_str(), WStringToString(dir_).c_str(), nullptr, 1, 500);
  }
  std::wstring Output() const { return dir_ + L"\\" + StringToWString(file_); }
  bool Intact() const { return Sha256OfFile(Output()) == WwwSha256(file_); }
  // Requests that the fault server received with a Range header for this path.
  int RangeRequests(const std::string& path) const {
    int n = 0;
    for (const std::string& raw : RecordedRequests(path)) n += raw.find("\r\nRange: bytes=") != std::string::npos;
    return n;
  }

  // Range requests of this file that asked nginx mirror 0 for the first half and mirror 1 for
  // the second.
  int HalvesOnFirstTwoMirrors(long long size) const {
    int halves = 0;
    for (const MirrorRequest& r : MirrorRequests()) {
      if (r.request.find(file_) == std::string::npos || r.first() < 0) continue;
      halves += (r.port == MirrorPorts()[0] && r.first() == 0 && r.last() == size / 2 - 1) ||
                (r.port == MirrorPorts()[1] && r.first() == size / 2 && r.last() == size - 1);
    }
    return halves;
  }

  std::string name_;
  std::string file_;
  std::wstring dir_;
};

}  // namespace

TEST_F(MirrorFaults, MirrorAnsweringOtherBytesIsRefusedAndItsRangeTakenOver) {
  TimeScale scale(10);
  // Through nginx's /slow/ (4 MB/s a connection): the good mirrors' thirds take about a second,
  // so the faulty mirror answers before they could carry its third, also on a loaded machine.
  const size_t size = 12 << 20;
  // 200 with the whole file; 206 with the bytes from one further on.
  for (const std::string option : {"norange", "badrange"}) {
    LogCapture log;
    file_ = option + "-" + name_ + ".bin";
    Serve(size);
    std::string path = "/" + option + "/" + file_;
    ASSERT_EQ(1, Down({NginxUrl(0, "slow/" + file_), NginxUrl(1, "slow/" + file_), FaultUrl(0, path.substr(1))}))
        << option;
    EXPECT_TRUE(Intact()) << option;
    EXPECT_GE(log.Count("http ack fail"), 1) << option;
    EXPECT_GE(RangeRequests(path), 1) << option;
    EXPECT_TRUE(log.Contains("re: 2")) << option;
  }
}

TEST_F(MirrorFaults, MirrorDyingMidRangeIsTakenOver) {
  TimeScale scale(10);
  LogCapture log;
  // The throttled mirror's half outlasts the dead mirror's restart pause, so the dead range is
  // seen failing to reconnect before the finished half takes it over.
  const size_t size = 400 << 10;
  Serve(size);
  std::string path = "/die=30000/" + file_;
  const int throttled = static_cast<int>(MirrorPorts().size()) - 1;
  ASSERT_EQ(1, Down({NginxUrl(throttled, file_), FaultUrl(2, path.substr(1))}));
  EXPECT_TRUE(Intact());
  EXPECT_EQ(1, RangeRequests(path));  // then the port was gone
  EXPECT_TRUE(log.Contains("conn fail"));
  EXPECT_TRUE(log.Contains("re: 1"));
  // The nginx mirror went on from where the dead one had stopped.
  const long long half = size / 2;
  bool continued = false;
  for (const MirrorRequest& r : MirrorRequests()) {
    continued = continued || (r.request.find(file_) != std::string::npos &&
                              r.first() >= half + 30000 && r.last() == size - 1);
  }
  EXPECT_TRUE(continued);
}

TEST_F(MirrorFaults, MirrorGivenUpNearItsEndIsCarriedByAFinishedOne) {
  TimeScale scale(10);
  LogCapture log;
  const size_t size = 400 << 10;
  Serve(size);
  // The second mirror serves all of its half but the last 10000 bytes and is gone long before
  // the throttled first half ends: too little is left for a slow-range takeover then, so only
  // the finished half's mirror, once the dead one is given up, can end the file.
  const long long half = size / 2;
  std::string path = "/die=" + std::to_string(half - 10000) + "/" + file_;
  const int throttled = static_cast<int>(MirrorPorts().size()) - 1;
  ASSERT_EQ(1, Down({NginxUrl(throttled, file_), FaultUrl(3, path.substr(1))}));
  EXPECT_TRUE(Intact());
  EXPECT_FALSE(log.Contains("no mirror serves the file"));
}

TEST_F(MirrorFaults, MirrorOfAnotherSizeGetsNoRange) {
  LogCapture log;
  const size_t size = 3 << 20;
  Serve(size);
  std::string other = FaultUrl(0, "clen=123/" + file_);
  ASSERT_EQ(1, Down({NginxUrl(0, file_), other, NginxUrl(1, file_)}));
  EXPECT_TRUE(Intact());
  EXPECT_EQ(1, log.Count("size equal fail: " + other));
  EXPECT_EQ(0, RangeRequests("/clen=123/" + file_));
  // Two ranges, one per remaining mirror.
  EXPECT_EQ(2, HalvesOnFirstTwoMirrors(size));
}

TEST_F(MirrorFaults, DeadFirstMirrorLeavesTheFileToTheOthers) {
  LogCapture log;
  const size_t size = 3 << 20;
  Serve(size);
  std::string dead = LocalUrl(RefusingPort(), file_);
  ASSERT_EQ(1, Down({dead, NginxUrl(0, file_), NginxUrl(1, file_)}));
  EXPECT_TRUE(Intact());
  EXPECT_EQ(1, log.Count("size equal fail: " + dead));
  // The size came from the first mirror that answered, and the ranges went to the living.
  EXPECT_EQ(2, HalvesOnFirstTwoMirrors(size));
}

TEST_F(MirrorFaults, RedirectMovesTheRangeForEveryLaterRequest) {
  TimeScale scale(10);
  LogCapture log;
  const size_t size = 1200000;
  Serve(size);
  // Listener 0 sends the range on to listener 1, which closes after 400000 bytes each time.
  std::string first = "/hop=1/cut=400000/" + file_;
  ASSERT_EQ(1, Down({FaultUrl(0, first.substr(1))}));
  EXPECT_TRUE(Intact());
  EXPECT_EQ(1, RangeRequests(first));
  EXPECT_GE(RangeRequests("/cut=400000/" + file_), 3);  // 400000 bytes a time, all from there
  EXPECT_GE(log.Count("Jmp\n"), 2);  // the size probe's and the range's
}

TEST_F(MirrorFaults, ListNoMirrorCanServeEndsAfterBoundedRounds) {
  TimeScale scale(5);
  LogCapture log;
  Serve(100000);
  ASSERT_EQ(0, Down({FaultUrl(0, "norange/" + file_)}));
  EXPECT_EQ(1, log.Count("no mirror serves the file\n"));
  // Ten attempts in a row (refused answers; on a loaded machine a short time-out may end one).
  EXPECT_EQ(10, log.Count("http ack fail") + log.Count("conn fail"));
  // The log stays for a later call; nothing was taken as done.
  std::vector<LoggedRange> ranges = ReadResumeLog(Output() + L".dat");
  ASSERT_EQ(1u, ranges.size());
  EXPECT_EQ(0, ranges[0].done);
  EXPECT_EQ(100000, ranges[0].length);
}
