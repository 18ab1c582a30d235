// NN_Stop and New_Stop on running segmented downloads, and NN_Down_n1's answers to bad
// arguments, each as the engine's tables say.
#include <gtest/gtest.h>

#include <process.h>

#include <string>
#include <vector>

#include "DownTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "down/DownGlobals.h"
#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

// One NN_Down_n1 call on a thread of its own, from a fault-server mirror that sends the file
// slowly (or misbehaves as `options` say).
class RunningDownload {
 public:
  RunningDownload(const std::string& name, int id, HWND window = nullptr,
                  const std::string& options = "throttle=20000/")
      : id_(id), window_(window) {
    PutWwwFile(name, PatternBytes(1 << 20, id));
    list_ = LocalUrl(EnvPort("RV_FAULT_PORT"), options + name) + "\r\n";
    dir_ = rvtest::FreshDir(name);
    folder_ = WStringToString(dir_);
    output_ = dir_ + L"\\" + StringToWString(name);
    log_ = output_ + L".dat";
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
  }
  ~RunningDownload() {
    New_Stop();
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
  }
  // Waits until the download is transferring (its log exists).
  bool WaitStarted() {
    for (int i = 0; i < 500; ++i) {
      if (GetFileAttributesW(log_.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      Sleep(20);
    }
    return false;
  }
  // Waits until the output file holds at least `bytes`.
  bool WaitWritten(long long bytes) {
    for (int i = 0; i < 1000; ++i) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (GetFileAttributesExW(output_.c_str(), GetFileExInfoStandard, &data) &&
          ((static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) >= bytes) {
        return true;
      }
      Sleep(20);
    }
    return false;
  }
  bool Ended(DWORD waitMs = 0) { return WaitForSingleObject(thread_, waitMs) == WAIT_OBJECT_0; }
  int result() const { return result_; }
  const std::wstring& log() const { return log_; }

 private:
  static unsigned __stdcall Run(void* self) {
    RunningDownload* d = static_cast<RunningDownload*>(self);
    d->result_ = NN_Down_n1(d->list_.c_str(), d->folder_.c_str(), d->window_, d->id_, 100);
    return 0;
  }
  int id_;
  HWND window_;
  std::string list_;
  std::wstring dir_;
  std::string folder_;
  std::wstring output_;
  std::wstring log_;
  HANDLE thread_;
  int result_ = -5;
};

}  // namespace

TEST(NNStop, StopsTheDownloadWithTheIdAndWaitsForIt) {
  LogCapture log;
  ProgressWindow window;
  RunningDownload download("stop-one.bin", 7, window.hwnd());
  ASSERT_TRUE(download.WaitStarted());
  Sleep(300);

  EXPECT_EQ(0, NN_Stop(99));
  Stopwatch watch;
  EXPECT_EQ(1, NN_Stop(7));
  EXPECT_GE(watch.Ms(), 100u);
  ASSERT_TRUE(download.Ended(10000));
  EXPECT_EQ(0, download.result());
  std::vector<std::string> stops;
  for (const std::string& m : log.Messages()) {
    if (m.compare(0, 3, "NN_") == 0) stops.push_back(m);
  }
  EXPECT_EQ((std::vector<std::string>{"NN_Stop in --> id: 99", "NN_stop out <-- id: null",
                                       "NN_Stop in --> id: 7", "NN_stop out <-- id: 7"}),
            stops);

  // The log keeps what arrived, for the next call; the last message says it stopped.
  std::vector<LoggedRange> ranges = ReadResumeLog(download.log());
  ASSERT_EQ(1u, ranges.size());
  EXPECT_GT(ranges[0].done, 0);
  EXPECT_LT(ranges[0].done, 1 << 20);
  std::vector<ProgressMessage> messages = window.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(0, messages.back().lParam);
  EXPECT_EQ(0, messages.back().progress.bRunning);
  EXPECT_LT(messages.back().progress.nPercent, 100);
  EXPECT_EQ(7, messages.back().progress.nId);
}

// The mirror stalls after 300,000 bytes: the range's receive sees the stop only when its 8 s
// wait ends, and NN_Stop returns only after that, once the download has let go of its files.
TEST(NNStop, ReturnsOnlyAfterTheStoppedDownloadEnded) {
  RunningDownload download("stop-stalled.bin", 8, nullptr, "stall=300000/");
  ASSERT_TRUE(download.WaitWritten(300000));
  Sleep(300);
  EXPECT_FALSE(download.Ended());
  Stopwatch watch;
  EXPECT_EQ(1, NN_Stop(8));
  EXPECT_GE(watch.Ms(), 1000u);
  // Nobody holds the resume log any more: the range thread has ended and the log is closed.
  HANDLE log = CreateFileW(download.log().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, log);
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
  EXPECT_TRUE(download.Ended(10000));
  EXPECT_EQ(0, download.result());
}

TEST(NNStop, SameIdStopsTheEarliestAndNewStopTheRest) {
  RunningDownload first("same-a.bin", 5);
  ASSERT_TRUE(first.WaitStarted());
  RunningDownload second("same-b.bin", 5);
  ASSERT_TRUE(second.WaitStarted());

  EXPECT_EQ(1, NN_Stop(5));
  EXPECT_TRUE(first.Ended(10000));
  EXPECT_FALSE(second.Ended(500));

  Stopwatch watch;
  EXPECT_EQ(1, New_Stop());
  EXPECT_GE(watch.Ms(), 100u);
  EXPECT_TRUE(second.Ended(10000));
  EXPECT_EQ(0, first.result());
  EXPECT_EQ(0, second.result());
}

TEST(NNStop, NothingToStop) {
  LogCapture log;
  Stopwatch watch;
  EXPECT_EQ(1, New_Stop());
  EXPECT_GE(watch.Ms(), 100u);
  EXPECT_TRUE(log.Messages().empty());

  // Without Winsock the stop calls refuse and a download's size probes fail.
  g_bWsaInit = 0;
  EXPECT_EQ(0, NN_Stop(1));
  EXPECT_EQ(0, New_Stop());
  std::string folder = WStringToString(rvtest::FreshDir("no-winsock"));
  std::string list = LocalUrl(EnvPort("RV_FAULT_PORT"), "x.bin") + "\r\n";
  EXPECT_EQ(0, NN_Down_n1(list.c_str(), folder.c_str(), nullptr, 1, 100));
  g_bWsaInit = 1;
  std::string probed = "size equal fail: " + list.substr(0, list.size() - 2);
  EXPECT_EQ((std::vector<std::string>{"init fail", "init fail", probed}), log.Messages());
}

TEST(NNDownN1, BadArgumentsAreRefusedWithTheirLogLines) {
  LogCapture log;
  std::string folder = WStringToString(rvtest::FreshDir("arguments"));
  std::string good = LocalUrl(EnvPort("RV_FAULT_PORT"), "status=404/a.bin");
  struct Case { const char* what; const char* urls; std::string path; const char* line; };
  std::string longLine = "http://h/" + std::string(1020, 'p') + "\r\n";
  Case cases[] = {
      {"no list", nullptr, folder, "input null\n"},
      {"empty folder", "http://h/a\r\n", "", "input szPath error\n"},
      {"folder that cannot be made", "http://h/a\r\n", folder + "\\bad?name", "JudgeDir error\n"},
      {"no slash", "abc\r\n", folder, "input szUrl error\n"},
      {"no CRLF", "http://h/a", folder, "no find \\r\\n\n"},
      {"line without slash", "abc\r\nhttp://h/a\r\n", folder, "input szUrl error\n"},
      {"line too long", longLine.c_str(), folder, "input szUrl error\n"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(0, NN_Down_n1(c.urls, c.path.c_str(), nullptr, 1, 100)) << c.what;
    EXPECT_EQ(std::vector<std::string>{c.line}, log.Messages()) << c.what;
  }
  log.Clear();
  EXPECT_EQ(0, NN_Down_n1("http://h/a\r\n", nullptr, nullptr, 1, 100));
  EXPECT_EQ(std::vector<std::string>{"input null\n"}, log.Messages());

  // A folder that leaves no room for the backslash is refused before anything else.
  log.Clear();
  std::string tooLong = "C:\\" + std::string(256, 'd');
  EXPECT_EQ(0, NN_Down_n1("http://h/a\r\n", tooLong.c_str(), nullptr, 1, 100));
  EXPECT_TRUE(log.Messages().empty());
  // A failed probe of the first mirror leaves no size: nothing is created.
  EXPECT_EQ(0, NN_Down_n1((good + "\r\n").c_str(), folder.c_str(), nullptr, 1, 100));
  EXPECT_FALSE(FileExists(StringToWString(folder + "\\a.bin").c_str()));
}

TEST(NNDownN1, CompleteLogEndsAtOnceWithoutAMessage) {
  const std::string bytes = PatternBytes(300000, 3);
  PutWwwFile("done.bin", bytes);
  std::string folder = WStringToString(rvtest::FreshDir("complete-log"));
  std::string output = folder + "\\done.bin";
  rvtest::WriteFileBytes(StringToWString(output), bytes);
  std::vector<DownSegment*> ranges;
  for (int i = 0; i < 2; ++i) {
    DownSegment* r = new DownSegment();
    r->nActive = 0;
    r->nProtocol = 1;
    strcpy(r->szHost, "127.0.0.1");
    r->llStart = i * 150000;
    r->llLength = r->llDone = 150000;
    r->nReadSize = 204800;
    ranges.push_back(r);
  }
  ASSERT_TRUE(createlog(output.c_str(), ranges));
  closelog(ranges);
  for (DownSegment* r : ranges) delete r;

  LogCapture log;
  ProgressWindow window;
  std::string list = LocalUrl(MirrorPorts()[0], "done.bin") + "\r\n";
  EXPECT_EQ(1, NN_Down_n1(list.c_str(), folder.c_str(), window.hwnd(), 1, 100));
  EXPECT_EQ(1, log.Count("has down\n"));
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(bytes, rvtest::ReadFileBytes(StringToWString(output)));
  EXPECT_TRUE(FileExists(StringToWString(output + ".dat").c_str()));  // left in place
  int ranged = 0;
  for (const MirrorRequest& r : MirrorRequests()) ranged += r.request.find("done.bin") != std::string::npos && r.first() >= 0;
  EXPECT_EQ(0, ranged);
}
