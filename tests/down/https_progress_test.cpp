// Progress samples of the many-file HTTPS download reaching a window of another thread, and a
// stop in the middle of the transfers.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "down/CurlTask.h"
#include "down/DownApi.h"
#include "down/DownProgress.h"

using namespace downtest;

namespace {

struct Sample {
  int nType;
  std::string tempPath;
  long long llCurrent;
  double dSpeed;
  LPARAM lParam;
};

// A message-only window on a thread of its own that records every WM_DOWN_PROGRESS.
class ProgressWindow {
 public:
  ProgressWindow() {
    thread_ = std::thread([this] { Run(); });
    while (!hwnd_.load()) Sleep(5);
  }
  ~ProgressWindow() {
    PostMessageW(hwnd_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND Handle() const { return hwnd_; }
  std::vector<Sample> Samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DOWN_PROGRESS) {
      auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      const CurlTask* task = reinterpret_cast<const CurlTask*>(wParam);
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->samples_.push_back({task->nType, task->pszTempPath, task->llCurrent, task->dSpeed,
                                lParam});
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  void Run() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RvHttpsProgressTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    hwnd_ = hwnd;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(hwnd);
  }
  std::thread thread_;
  std::atomic<HWND> hwnd_{nullptr};
  std::mutex mutex_;
  std::vector<Sample> samples_;
};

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
  ProgressWindow window;
  EXPECT_EQ(1, Down(CrlfList(urls), window.Handle()));

  std::map<std::string, int> types;
  for (const Sample& s : window.Samples()) {
    EXPECT_EQ(999, s.lParam);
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
  ProgressWindow window;
  EXPECT_EQ(1, Down(HttpsUrl(ThrottledPort(), "speed.bin") + "\r\n", window.Handle()));
  int sampled = 0;
  for (const Sample& s : window.Samples()) {
    if (s.dSpeed == 0) continue;  // before the first sample period ended
    ++sampled;
    EXPECT_GT(s.dSpeed, 200.0);   // bytes per ms: 0.2 MB/s, a fifth of the mirror's rate
    EXPECT_LT(s.dSpeed, 2000.0);
  }
  EXPECT_GE(sampled, 1);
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
  std::thread call([&] { result = Down(CrlfList(slow), nullptr, id); });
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

  EXPECT_EQ(1, Down(CrlfList(fast), nullptr, id));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(SameBytes(bytes[i], Target(names[i])));
    EXPECT_FALSE(TargetExists(names[i] + ".kv!"));
    int ranged = 0;
    for (const std::string& line : AccessLogLines(names[i])) {
      ranged += line.find("206 ") == 0 && line.find("\"GET ") != std::string::npos;
    }
    EXPECT_EQ(1, ranged) << names[i];
  }
}

}  // namespace
