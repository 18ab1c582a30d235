// Progress samples of the many-file HTTPS download reaching a window of another thread, and a
// stop in the middle of the transfers.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/CurlTask.h"
#include "down/DownApi.h"
#include "down/DownProgress.h"

using namespace downtest;

namespace {

std::string NameOf(const std::string& tempPath) {
  std::string name = tempPath.substr(tempPath.rfind('\\') + 1);
  return name.substr(0, name.size() - 4);  // without ".kv!"
}

TEST_F(HttpsTest, ProgressReachesAWindowOfAnotherThreadWithTheTransferTypes) {
  // Skipped files are not counted: the first started transfer after the skipped one is the
  // part list (0), then "a" with one start before it (3), the archive (1), "b" (2 + 3).
  const std::vector<std::string> names = {"skipped.bin", "checkdownloadlist.dat", "a.bin",
                                          "lumora.7z", "b.bin"};
  std::vector<std::string> urls;
  for (const std::string& name : names) {
    Serve(name, 150000);
    urls.push_back(HttpsUrl(MirrorPort(), name));
  }
  PutTarget("skipped.bin", std::string(150000, 's'));
  ProgressWindow window(ProgressWindow::kTransfers);
  EXPECT_EQ(1, Down(MirrorList(urls), window.hwnd()));

  std::map<std::string, int> types;
  for (const ProgressMessage& m : window.Messages()) {
    const TransferSample& s = m.transfer;
    EXPECT_EQ(999, m.lParam);
    EXPECT_GE(s.llCurrent, 0);
    EXPECT_LE(s.llCurrent, 150000);
    std::string name = NameOf(s.tempPath);
    if (types.count(name)) {
      EXPECT_EQ(types[name], s.nType) << name;
    }
    types[name] = s.nType;
  }
  std::map<std::string, int> expected = {
      {"checkdownloadlist.dat", 0}, {"a.bin", 3}, {"lumora.7z", 1}, {"b.bin", 5}};
  EXPECT_EQ(expected, types);
}

// A resumed transfer's speed counts only the bytes of this transfer, over its own time: the
// bytes already on disk and the time since the system started are no part of it.
TEST_F(HttpsTest, SpeedSamplesMeasureTheTransferFromItsStart) {
  const size_t size = 9 << 20;  // about six seconds of the throttled mirror's 1 MB/s
  std::string bytes = Serve("speed.bin", size);
  PutTarget("speed.bin.kv!", bytes.substr(0, 3 << 20));
  ProgressWindow window(ProgressWindow::kTransfers);
  EXPECT_EQ(1, Down(HttpsUrl(ThrottledPort(), "speed.bin") + "\r\n", window.hwnd()));
  int sampled = 0;
  for (const ProgressMessage& m : window.Messages()) {
    double speed = m.transfer.dSpeed;
    if (speed == 0) continue;  // before the first sample period ended
    ++sampled;
    EXPECT_GT(speed, 200.0);   // bytes per ms: 0.2 MB/s, a fifth of the mirror's rate
    EXPECT_LT(speed, 2000.0);
  }
  EXPECT_GE(sampled, 1);
}

// In the last second before each speed sample a message is due whenever bytes came, and libcurl
// calls the progress callback on every read: the messages (each a synchronous refresh of the
// window) come at most every 250 ms there. The samples of one speed period carry its start tick.
TEST_F(HttpsTest, MessagesBeforeASpeedSampleAreSpacedOut) {
  const size_t size = 12 << 20;  // about 12 s at the throttled mirror's 1 MiB/s: three periods
  Serve("steady.bin", size);
  ProgressWindow window(ProgressWindow::kTransfers);
  EXPECT_EQ(1, Down(HttpsUrl(ThrottledPort(), "steady.bin") + "\r\n", window.hwnd()));
  std::map<DWORD, int> perPeriod;
  for (const ProgressMessage& m : window.Messages()) ++perPeriod[m.transfer.dwLastSpeedTick];
  ASSERT_GE(perPeriod.size(), 3u);
  bool spaced = true, reported = false;
  for (const auto& period : perPeriod) {
    printf("period from tick %lu: %d messages\n", period.first, period.second);
    // Its opening message (the transfer's start or a speed sample), at most five in its last
    // second, the transfer's end.
    spaced &= period.second <= 7;
    reported |= period.second > 2;  // the last second still shows the bytes as they come
  }
  EXPECT_TRUE(spaced);
  EXPECT_TRUE(reported);
}

// The window learns of every transfer's start and of its end with the whole count, also when
// the file took less than a speed period (samples come only at the end of a period).
TEST_F(HttpsTest, EachTransferReportsItsStartAndItsLastCount) {
  struct {
    const char* name;
    size_t size;
    bool throttled;
  } files[] = {{"quick.bin", 200000, false}, {"short.bin", 1500000, true}, {"long.bin", 6500000, true}};
  std::string list;
  for (const auto& f : files) {
    Serve(f.name, f.size);
    list += HttpsUrl(f.throttled ? ThrottledPort() : MirrorPort(), f.name) + "\r\n";
  }
  ProgressWindow window(ProgressWindow::kTransfers);
  EXPECT_EQ(1, Down(list, window.hwnd()));
  for (const auto& f : files) {
    std::vector<long long> counts;
    for (const ProgressMessage& m : window.Messages())
      if (NameOf(m.transfer.tempPath) == f.name) counts.push_back(m.transfer.llCurrent);
    ASSERT_GE(counts.size(), 2u) << f.name;
    EXPECT_EQ(0, counts.front()) << f.name;
    EXPECT_EQ(static_cast<long long>(f.size), counts.back()) << f.name;
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i - 1], counts[i]) << f.name;
  }
}

TEST(CurlTaskRecord, MadeByTheConstructorIsEmptyOfType6) {
  CurlTask task;
  EXPECT_EQ(6, task.nType);
  EXPECT_EQ(0, task.llCurrent);
  EXPECT_EQ(0.0, task.dSpeed);
}

TEST_F(HttpsTest, StopKeepsTheTemporaryFilesForTheNextCall) {
  // The throttled mirror sends 1 MB/s per connection: the stop lands mid-transfer.
  const std::vector<std::string> names = {"s1.bin", "s2.bin", "s3.bin"};
  const size_t size = 4 << 20;
  std::vector<std::string> bytes, slow, fast;
  for (const std::string& name : names) {
    bytes.push_back(Serve(name, size));
    slow.push_back(HttpsUrl(ThrottledPort(), name));
    fast.push_back(HttpsUrl(MirrorPort(), name));
  }
  const int id = 77;
  std::atomic<int> result{1};
  std::thread call([&] { result = Down(MirrorList(slow), nullptr, id); });
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    Sleep(50);
    started = true;
    for (const std::string& name : names) started &= Target(name + ".kv!").size() > 0;
  }
  EXPECT_TRUE(started);
  EXPECT_EQ(1, NN_Stop(id));
  call.join();
  EXPECT_EQ(-199, result.load());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string part = Target(names[i] + ".kv!");
    EXPECT_FALSE(TargetExists(names[i]));
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), size);
    EXPECT_TRUE(SameBytes(bytes[i].substr(0, part.size()), part));
  }

  EXPECT_EQ(1, Down(MirrorList(fast), nullptr, id));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(SameBytes(bytes[i], Target(names[i])));
    EXPECT_FALSE(TargetExists(names[i] + ".kv!"));
    int ranged = 0;
    for (const MirrorRequest& r : MirrorRequestsFor(names[i])) {
      ranged += r.status == 206 && r.request.compare(0, 4, "GET ") == 0;
    }
    EXPECT_EQ(1, ranged) << names[i];
  }
}

}  // namespace
