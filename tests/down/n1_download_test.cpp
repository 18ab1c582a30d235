// The segmented download from nginx mirrors: a large file, byte for byte, with its range
// layout, the takeover of a throttled mirror's range and the progress messages.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DownTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

std::vector<std::string> Urls(const std::vector<int>& ports, const std::string& name) {
  std::vector<std::string> urls;
  for (int port : ports) urls.push_back(LocalUrl(port, name));
  return urls;
}

const MirrorRequest* FirstRangeRequest(const std::vector<MirrorRequest>& requests, int port,
                                       const std::string& name) {
  for (const MirrorRequest& r : requests) {
    if (r.port == port && r.first() >= 0 && r.request.find("/" + name + " ") != std::string::npos) {
      return &r;
    }
  }
  return nullptr;
}

// A window whose thread stops pumping messages right after it is made (a hung window).
class HungWindow {
 public:
  HungWindow() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      hwnd_ = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                            nullptr);
      SetEvent(made);
      WaitForSingleObject(release_, INFINITE);
      DestroyWindow(hwnd_);
    });
    WaitForSingleObject(made, 10000);
    CloseHandle(made);
  }
  ~HungWindow() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(release_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HANDLE release_;
  HWND hwnd_ = nullptr;
  std::thread thread_;
};

}  // namespace

// Progress goes to the window synchronously but not at any price: a window that never answers
// costs each message a few seconds, and the download (and the end of its timer) goes on.
TEST(SegmentedDownload, WindowThatStopsPumpingDoesNotHoldTheDownload) {
  PutWwwFile("hung.bin", PatternBytes(3 << 20, 5));
  std::vector<int> ports = MirrorPorts();
  std::string list = MirrorList({LocalUrl(ports[0], "hung.bin"), LocalUrl(ports[1], "hung.bin")});
  std::string folder = WStringToString(rvtest::FreshDir("hung"));
  HungWindow window;
  ASSERT_NE(nullptr, window.hwnd());
  // Shared with the call's thread, which a failure leaves behind blocked on the window.
  struct Call {
    std::atomic<int> result{-5};
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Call() { CloseHandle(ended); }
  };
  auto call = std::make_shared<Call>();
  std::thread([call, list, folder, hwnd = window.hwnd()] {
    call->result = NN_Down_n1(list.c_str(), folder.c_str(), hwnd, 1, 50);
    SetEvent(call->ended);
  }).detach();
  bool returned = WaitForSingleObject(call->ended, 60000) == WAIT_OBJECT_0;
  EXPECT_TRUE(returned);
  if (!returned) New_Stop();
  EXPECT_EQ(1, call->result.load());
  EXPECT_EQ(WwwSha256("hung.bin"), Sha256OfFile(StringToWString(folder + "\\hung.bin")));
}

TEST(SegmentedDownload, LargeFileFromFourMirrorsWithAThrottledOne) {
  const long long size = 100LL << 20;
  std::vector<int> ports = MirrorPorts();
  ASSERT_EQ(4u, ports.size());
  ASSERT_EQ(EnvPort("RV_MIRROR_THROTTLED_PORT"), ports[3]);
  LogCapture log;
  ProgressWindow window;
  std::wstring dir = rvtest::FreshDir("large");
  std::string folder = WStringToString(dir);

  ASSERT_EQ(1, NN_Down_n1(MirrorList(Urls(ports, "large.bin")).c_str(), folder.c_str(),
                          window.hwnd(), 42, 20));
  EXPECT_EQ(WwwSha256("large.bin"), Sha256OfFile(dir + L"\\large.bin"));
  EXPECT_FALSE(FileExists((dir + L"\\large.bin.dat").c_str()));  // deleted once complete

  // One range per mirror, each a quarter; the last one takes the rest.
  std::vector<MirrorRequest> requests = MirrorRequests();
  const long long piece = size / 4;
  for (int i = 0; i < 4; ++i) {
    const MirrorRequest* first = FirstRangeRequest(requests, ports[i], "large.bin");
    ASSERT_NE(nullptr, first) << i;
    EXPECT_EQ(i * piece, first->first()) << i;
    EXPECT_EQ(i == 3 ? size - 1 : (i + 1) * piece - 1, first->last()) << i;
  }
  // A fast mirror took the throttled range over where it had got to.
  EXPECT_TRUE(log.Contains("re: 3")) << "no takeover of the throttled range";
  bool continued = false;
  for (const MirrorRequest& r : requests) {
    continued = continued || (r.port != ports[3] && r.first() > 3 * piece && r.last() == size - 1);
  }
  EXPECT_TRUE(continued);

  // Samples while it ran, then the final message. (The file may arrive within the timer's first
  // speed period: its speed samples are checked by its own tests.)
  std::vector<ProgressMessage> messages = window.Messages();
  ASSERT_GE(messages.size(), 3u);
  long long previous = 0;
  for (size_t i = 0; i + 1 < messages.size(); ++i) {
    const DownProgress& p = messages[i].progress;
    EXPECT_EQ(999, messages[i].lParam);
    EXPECT_EQ(1, p.bRunning);
    EXPECT_EQ(42, p.nId);
    EXPECT_EQ(size, p.llTotal);
    EXPECT_GE(p.llDone, previous);
    EXPECT_EQ(static_cast<int>(static_cast<double>(p.llDone) / size * 100), p.nPercent);
    previous = p.llDone;
  }
  const ProgressMessage& last = messages.back();
  EXPECT_EQ(0, last.lParam);
  EXPECT_EQ(0, last.progress.bRunning);
  EXPECT_EQ(size, last.progress.llDone);
  EXPECT_EQ(100, last.progress.nPercent);
  EXPECT_EQ(0.0, last.progress.dSpeed);
  EXPECT_EQ(0, last.progress.wHours + last.progress.wMinutes + last.progress.wSeconds);
  EXPECT_EQ(42, last.progress.nId);
}
