// The installation's control on the window in the test's own process: starts and the restart
// limit, the paused look, one worker of a kind at a time, progress samples on the window, the
// free-space box, the spinner, the extraction bar, the finish and Play; reports go to the test
// event service.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/DownloadWorker.h"
#include "app/PartList.h"
#include "app/StatusFile.h"
#include "app/WorkflowTrace.h"
#include "down/DownProgress.h"
#include "helpers/AdminOnlyChain.h"
#include "helpers/ShellOpen.h"
#include "helpers/StringConv.h"
#include "event_service.h"
#include "resource.h"
#include "scratch_files.h"
#include "test_paths.h"
#include "window_fixture.h"

int g_endCalls = 0;
void EndProcess() { ++g_endCalls; }

namespace {

using namespace rvdrive;

class FlowTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetEventMode("normal");
    ClearEvents();
  }
  // The window's reports go to the test service; its folders and status file to a fresh folder.
  void Prepare(RavelinDownloaderDlg& dlg, const std::string& name) {
    const char* port = std::getenv("RV_EVENT_PORT");
    dlg.m_eventService.host = std::string("127.0.0.1:") + (port ? port : "1");
    dir = rvtest::FreshDir(name);
    dlg.m_strInstallDir = (dir + L"\\").c_str();
    CreateDirectoryW((dir + L"\\tmp_download").c_str(), nullptr);
    wcscpy(g_szStatusFile, (dir + L"\\tmp_download\\downinfo.ini").c_str());
    RavelinDownloaderDlg::CreateStatusFile();
  }
  // For a finish: a 10 MB installation whose archive is all there, no page to open after it.
  void PrepareFinish(RavelinDownloaderDlg& dlg, const std::string& name) {
    Prepare(dlg, name);
    wcscpy(dlg.m_szDownloadedPopAddress, L"");
    dlg.m_dTotalMB = 10;
    dlg.SetPresent("lumora.7z", 10 << 20);
  }
  // The parameter record of an attempt started now, in the prepared folder.
  DownloadThreadParam AttemptParam(RavelinDownloaderDlg& dlg) const {
    DownloadThreadParam p;
    p.szInstallDir = dir + L"\\";
    p.szTmpDir = dir + L"\\tmp_download";
    p.pDlg = &dlg;
    p.nStopsAtStart = dlg.m_nStopsMade;
    return p;
  }
  static bool Visible(CWnd& w) { return w.IsWindowVisible() != FALSE; }
  static std::wstring Text(CWnd& w) { return w.GetWindowText().str(); }
  static size_t Count(const std::string& name) {
    size_t n = 0;
    for (const Json::Value& e : Events()) n += BodyOf(e)["EventID"].asString() == name;
    return n;
  }
  // A part's sample sent from another thread with a time-out; true when it was handled in time. A
  // send that times out is still delivered later, so the sample it points to is the fixture's: it
  // outlives the window that would receive it.
  bool SendPartSampleWithin(HWND hwnd, UINT milliseconds) {
    sentSample = CurlTask();
    sentSample.nType = 2;
    sentSample.llCurrent = 1 << 20;
    strcpy(sentSample.szRequestUrl, "https://x/2301/data001.pak");
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_DOWN_PROGRESS, reinterpret_cast<WPARAM>(&sentSample), 999,
                               SMTO_NORMAL, milliseconds, &result) != 0;
  }
  std::wstring dir;
  CurlTask sentSample;
};

// A sample of the engine, sent as the engine sends it (from another thread, waiting).
void SendSample(HWND hwnd, int type, long long bytes, double speed, const char* url) {
  CurlTask task;
  task.nType = type;
  task.llCurrent = bytes;
  task.dSpeed = speed;
  strcpy(task.szRequestUrl, url);
  SendMessageW(hwnd, WM_DOWN_PROGRESS, reinterpret_cast<WPARAM>(&task), 999);
}

// A server on 127.0.0.1 that takes connections and never answers (a CDN answering late): a
// transfer to it stays in the engine until it is stopped.
class SilentServer {
public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof at;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(m_listener, 8) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      m_port = ntohs(at.sin_port);
    m_thread = std::thread([this] {
      for (SOCKET c; (c = accept(m_listener, nullptr, nullptr)) != INVALID_SOCKET;) {
        m_held.push_back(c);
        ++m_accepted;
      }
    });
  }
  ~SilentServer() {
    closesocket(m_listener);  // ends the accept loop
    m_thread.join();
    for (SOCKET c : m_held) closesocket(c);
  }
  int Port() const { return m_port; }
  int Accepted() const { return m_accepted; }

private:
  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  std::atomic<int> m_accepted{0};
  std::vector<SOCKET> m_held;
  std::thread m_thread;
};

// Work on another thread while this (the UI) thread goes on handling messages.
class Background {
public:
  explicit Background(std::function<void()> work)
      : m_thread([this, work] {
          work();
          m_done = true;
        }) {}
  ~Background() {
    Finish();
  }
  bool Done() const { return m_done; }
  // Pumps until the work has ended.
  void Finish() {
    if (!m_thread.joinable()) return;
    uitest::PumpUntil([this] { return m_done.load(); }, 30000);
    m_thread.join();
  }

private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

TEST_F(FlowTest, RestartsUpToTheLimitThenPauseWithTheNetworkErrorAndContinueResetsTheCount) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "restarts");
    dlg.m_bArchiveBusy = true;  // a transfer runs: starts are kept for it, no worker starts here
    dlg.StartDownload(true, false);
    EXPECT_EQ(RavelinDownloaderDlg::kPhaseRunning, dlg.m_nPhase);
    EXPECT_TRUE(Visible(dlg.m_btnPause) && dlg.m_btnPause.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_btnInstall));
    EXPECT_FALSE(Visible(dlg.m_editInstallPath));
    EXPECT_TRUE(Visible(dlg.m_barDownload) && Visible(dlg.m_lblAmount) && Visible(dlg.m_lblSpeed));
    EXPECT_TRUE(Visible(dlg.m_gifSpinner));
    EXPECT_EQ(L"校验文件中...", Text(dlg.m_lblVerify));
    EXPECT_EQ(dir + L"\\", dlg.m_strInstallDir.str());
    for (int restart = 1; restart <= RavelinDownloaderDlg::kRetryLimit; ++restart) {
      dlg.OnPause();
      dlg.StartDownload(false, false);
      EXPECT_EQ(restart, dlg.m_nRetryCount);
      EXPECT_EQ(RavelinDownloaderDlg::kPhaseRunning, dlg.m_nPhase) << restart;
      EXPECT_EQ(L"网络错误,正在重试", Text(dlg.m_lblStatus));
      EXPECT_TRUE(Visible(dlg.m_btnPause));
      EXPECT_FALSE(Visible(dlg.m_btnContinue));
    }
    dlg.OnPause();
    dlg.StartDownload(false, false);  // the sixth in a row
    EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase);
    EXPECT_EQ(L"网络错误", Text(dlg.m_lblStatus));
    EXPECT_EQ(L"速度: 0.00 KB/S", Text(dlg.m_lblSpeed));
    EXPECT_TRUE(Visible(dlg.m_btnContinue));
    EXPECT_FALSE(Visible(dlg.m_btnPause));
    EXPECT_FALSE(Visible(dlg.m_gifSpinner));

    dlg.OnContinue();
    EXPECT_EQ(0, dlg.m_nRetryCount);
    EXPECT_EQ(RavelinDownloaderDlg::kPhaseRunning, dlg.m_nPhase);
    EXPECT_TRUE(Visible(dlg.m_btnPause));
    EXPECT_FALSE(Visible(dlg.m_btnContinue));
    ASSERT_TRUE(WaitEvents(8));
    EXPECT_EQ(7u, Count("DL_Pause")) << "six by hand, one at the limit";
    EXPECT_EQ(1u, Count("DL_Continue"));
    dlg.m_bArchiveBusy = false;
  });
}

// At the restart limit the window is paused with "网络错误". The part-list worker of the last
// attempt may end only then (its parts were all there, or its transfer ran on): its finish
// refreshes the display, and neither that nor a late sample may say "下载中..." over the pause.
TEST_F(FlowTest, AWorkerOfTheLastAttemptEndingAfterTheRestartLimitLeavesItsLook) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "late_finish");
    dlg.m_bArchiveBusy = true;  // starts are kept for later: no worker runs here
    dlg.StartDownload(true, false);
    dlg.m_dTotalMB = 10;
    dlg.SetPresent("data001.pak", 2 << 20);
    for (int restart = 0; restart <= RavelinDownloaderDlg::kRetryLimit; ++restart) {
      dlg.OnPause();
      dlg.StartDownload(false, false);
    }
    ASSERT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase);
    ASSERT_EQ(L"网络错误", Text(dlg.m_lblStatus));

    dlg.m_bChecked = true;
    Background([&] { dlg.FinishInstall(); }).Finish();
    uitest::PumpFor(300);
    EXPECT_EQ(L"网络错误", Text(dlg.m_lblStatus)) << "the finish of a worker of the paused attempt";
    HWND hwnd = dlg.m_hWnd;
    Background([&] { SendSample(hwnd, 2, 3 << 20, 100.0, "https://x/2301/data001.pak"); }).Finish();
    EXPECT_EQ(L"网络错误", Text(dlg.m_lblStatus)) << "a sample of a transfer that ran on";
    EXPECT_EQ(L"下载量: 3.0MB/10.0MB", Text(dlg.m_lblAmount)) << "the amount still follows";
    EXPECT_TRUE(Visible(dlg.m_btnContinue));
    EXPECT_NE(RavelinDownloaderDlg::kPhaseReady, dlg.m_nPhase);

    dlg.OnContinue();
    SendSample(hwnd, 2, 4 << 20, 100.0, "https://x/2301/data001.pak");
    EXPECT_EQ(L"下载中...", Text(dlg.m_lblStatus)) << "running again, samples show the download";
    dlg.m_bArchiveBusy = false;
    dlg.m_pendingStart.reset();
  });
}

TEST_F(FlowTest, ARestartAfterAFailedTransferTakesTheFallbackSourceAndTheNextOneTheMainSource) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "sources");
    wcscpy(dlg.m_szDomainUrl, L"https://main.invalid/b/");
    wcscpy(dlg.m_szSourceIp, L"https://fallback.invalid/b/");
    dlg.m_bExtractBusy = true;  // no worker starts: the start is kept for the running extraction
    dlg.m_strInstallDir = dir.c_str();  // no trailing backslash: the start adds one
    dlg.StartDownload(true, false);
    ASSERT_TRUE(dlg.m_pendingStart);
    std::weak_ptr<DownloadThreadParam> first = dlg.m_pendingStart;
    EXPECT_EQ(L"https://main.invalid/b/", dlg.m_pendingStart->szUrlBase);
    EXPECT_EQ(dir + L"\\", dlg.m_pendingStart->szInstallDir);
    EXPECT_EQ(dir + L"\\tmp_download", dlg.m_pendingStart->szTmpDir);
    EXPECT_EQ(dlg.m_hWnd, dlg.m_pendingStart->hWnd);

    dlg.OnPause();
    dlg.m_nPhase = RavelinDownloaderDlg::kPhaseFailed;
    dlg.StartDownload(false, false);
    EXPECT_TRUE(first.expired()) << "a start kept for later replaces the older one and frees its record";
    EXPECT_EQ(L"https://fallback.invalid/b/", dlg.m_pendingStart->szUrlBase);
    EXPECT_EQ(RavelinDownloaderDlg::kPhaseRunning, dlg.m_nPhase);

    dlg.OnPause();
    dlg.StartDownload(false, false);
    EXPECT_EQ(L"https://main.invalid/b/", dlg.m_pendingStart->szUrlBase);
    dlg.m_bExtractBusy = false;
    dlg.m_pendingStart.reset();
  });
}

TEST_F(FlowTest, PauseKeepsTheBarWhereItWasAndContinueRestoresIt) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "pause_bar");
    dlg.m_bArchiveBusy = true;
    dlg.StartDownload(true, false);
    dlg.m_barDownload.SetPos(40, L"");
    dlg.OnPause();
    EXPECT_EQ(40, dlg.m_nBarPos);
    EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase);
    EXPECT_TRUE(Visible(dlg.m_btnContinue) && dlg.m_btnContinue.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_btnPause) || Visible(dlg.m_btnInstall) || Visible(dlg.m_btnPlay));
    dlg.m_barDownload.SetPos(0, L"");
    dlg.OnContinue();
    EXPECT_EQ(40, dlg.m_barDownload.GetPos());
    // A sample below the paused position leaves the bar there.
    dlg.m_dTotalMB = 100;
    SendSample(dlg.m_hWnd, 1, 35ll << 20, 1.0, "https://x/2301/lumora.7z");
    EXPECT_EQ(40, dlg.m_barDownload.GetPos());
    dlg.m_bArchiveBusy = false;
  });
}

TEST_F(FlowTest, ThePausedLookGivesInstallBackUnlessTheWorkIsDone) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "paused_look");
    dlg.m_bArchiveBusy = true;
    dlg.StartDownload(true, false);
    dlg.m_bDownloaded = true;
    dlg.ShowPausedState(0);
    EXPECT_TRUE(Visible(dlg.m_btnPause)) << "downloaded: nothing changes";
    dlg.m_bDownloaded = false;
    dlg.ShowPausedState(0);
    EXPECT_FALSE(Visible(dlg.m_btnPause));
    EXPECT_TRUE(Visible(dlg.m_btnInstall));
    EXPECT_TRUE(dlg.m_editInstallPath.IsWindowEnabled() && dlg.m_btnBrowse2.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_gifSpinner) || Visible(dlg.m_lblVerify));
    EXPECT_EQ(RavelinDownloaderDlg::kPhaseRunning, dlg.m_nPhase) << "the phase stays";
    dlg.m_bArchiveBusy = false;
  });
}

// A listed part file whose path the engine cannot hold in the install folder would fail every
// transfer and restart the attempt until "网络错误": the attempt ends at its pre-check instead,
// with one "25" (no usable list for this folder), and offers Install again.
TEST_F(FlowTest, APartTheFolderCannotNameEndsTheAttemptOnceWithoutRestarts) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "part_path");
    // "<dir>\<name>.kv!" one character over the engine's 259.
    std::string name = "data" + std::string(259 - (dir.size() + 1) - 4 - 4 + 1, 'n');
    PartRecords parts;
    ASSERT_EQ(PartListStatus::kOk, ParsePartListText("lumora.7z[][1][1][1]\n" + name + "[][1][1][1]\n", &parts));
    dlg.m_vecParts = parts;  // the version and the list are known: the pre-check fetches nothing
    dlg.SetVersion(L"1.0");
    dlg.StartDownload(true, false);
    ASSERT_TRUE(uitest::PumpUntil([&] { return Visible(dlg.m_btnInstall); }, 30000));
    ASSERT_TRUE(WaitEvents(1));
    uitest::PumpFor(1000);  // a restart would report again within this time
    std::vector<std::string> errors;
    for (const Json::Value& e : Events())
      if (BodyOf(e)["EventID"].asString() == "DL_Error") errors.push_back(BodyOf(e)["EventValue"]["errortype"].asString());
    EXPECT_EQ(std::vector<std::string>{"25"}, errors);
    EXPECT_EQ(0, dlg.m_nRetryCount);
    EXPECT_FALSE(Visible(dlg.m_btnPause) || Visible(dlg.m_gifSpinner));
  });
}

// Workers of a kind run one after another, each after the one started before it, and the shared
// record is freed once the last of them has ended.
TEST(Workers, OfOneKindNeverRunAtTheSameTimeAndReleaseTheirRecord) {
  static std::atomic<int> running{0}, most{0}, done{0};
  running = most = done = 0;
  WorkerProc proc = [](const std::shared_ptr<DownloadThreadParam>&) -> unsigned {
    int now = ++running;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
    Sleep(30);
    --running;
    ++done;
    return 0;
  };
  auto param = std::make_shared<DownloadThreadParam>();
  std::weak_ptr<DownloadThreadParam> watch = param;
  HANDLE last = nullptr;
  for (int i = 0; i < 8; ++i) last = StartWorker(proc, param, last);
  param.reset();
  ASSERT_TRUE(last);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(last, 30000));
  CloseHandle(last);
  EXPECT_EQ(8, done);
  EXPECT_EQ(1, most);
  for (int i = 0; i < 100 && !watch.expired(); ++i) Sleep(10);
  EXPECT_TRUE(watch.expired());
}

TEST_F(FlowTest, SamplesShowAmountPercentSpeedAndTheirMilestonesOnTheWindow) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "samples");
    dlg.m_bArchiveBusy = true;
    HWND hwnd = dlg.m_hWnd;
    // Before the total is known a sample shows nothing.
    SendSample(hwnd, 1, 1 << 20, 1.0, "https://x/2301/lumora.7z");
    EXPECT_EQ(L"", Text(dlg.m_lblAmount));
    dlg.m_dTotalMB = 200;
    // lParam other than 999, or no task: nothing.
    CurlTask ignored;
    SendMessageW(hwnd, WM_DOWN_PROGRESS, reinterpret_cast<WPARAM>(&ignored), 0);
    SendMessageW(hwnd, WM_DOWN_PROGRESS, 0, 999);
    EXPECT_EQ(L"", Text(dlg.m_lblAmount));

    Background([&] { SendSample(hwnd, 1, 10ll << 20, 512.25, "https://x/2301/lumora.7z"); }).Finish();
    EXPECT_EQ(L"下载量: 10.0MB/200.0MB", Text(dlg.m_lblAmount));
    EXPECT_EQ(L"下载中...", Text(dlg.m_lblStatus));
    EXPECT_EQ(L"速度: 512.25 KB/S", Text(dlg.m_lblSpeed));
    EXPECT_EQ(5, dlg.m_nPercent);
    EXPECT_EQ(5, dlg.m_barDownload.GetPos());
    ASSERT_TRUE(WaitEvents(2));
    EXPECT_EQ(2u, Count("DL_Downloaded")) << "1 and 5 percent, once each";
    CString version, downloaded, extracted, speed, time, error;
    ASSERT_TRUE(RavelinDownloaderDlg::ReadStatusSection(kEventDownloaded, version, downloaded, extracted, speed, time, error));
    EXPECT_EQ(L"5%", downloaded.str());

    SendSample(hwnd, 1, 199ll << 20, 1536, "https://x/2301/lumora.7z");
    EXPECT_EQ(L"下载完成", Text(dlg.m_lblStatus));
    EXPECT_EQ(L"速度: 1.5 MB/S", Text(dlg.m_lblSpeed));
    EXPECT_EQ(100, dlg.m_nPercent);
    EXPECT_FALSE(Visible(dlg.m_lblTimeLeft));
    EXPECT_TRUE(dlg.m_btnHidden4.IsWindowEnabled());
    ASSERT_TRUE(WaitEvents(6));
    Sleep(300);
    EXPECT_EQ(6u, Count("DL_Downloaded"));
    dlg.m_bArchiveBusy = false;
  });
}

HWND g_mainWindow = nullptr;

// A shown dialog box of the thread that the main window owns (its agreement dialog is hidden).
BOOL CALLBACK CollectSpaceBox(HWND h, LPARAM found) {
  wchar_t cls[16] = L"";
  GetClassNameW(h, cls, 16);
  if (IsWindowVisible(h) && std::wstring(cls) == L"#32770" && GetWindow(h, GW_OWNER) == g_mainWindow)
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(h);
  return TRUE;
}

// The free-space boxes that a thread shows now.
std::vector<HWND> SpaceBoxes(DWORD thread) {
  std::vector<HWND> boxes;
  EnumThreadWindows(thread, &CollectSpaceBox, reinterpret_cast<LPARAM>(&boxes));
  return boxes;
}

bool WaitForSpaceBox(DWORD thread) {
  for (int i = 0; i < 1000; ++i, Sleep(10))
    if (!SpaceBoxes(thread).empty()) return true;
  return false;
}

void CloseSpaceBoxes(DWORD thread) {
  for (HWND box : SpaceBoxes(thread)) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(FlowTest, TooLittleSpaceWarnsOncePerAttemptThenOffersInstall) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "free_space");
    dlg.m_bArchiveBusy = true;
    dlg.StartDownload(true, false);
    dlg.m_dTotalMB = 1e12;  // far more than any drive holds
    HWND hwnd = dlg.m_hWnd;
    g_mainWindow = hwnd;
    DWORD ui = GetCurrentThreadId();
    // While the box is open (its loop runs on this thread), another transfer's sample arrives.
    bool opened = false, secondReturned = false;
    size_t boxes = 0;
    std::thread other([&] {
      opened = WaitForSpaceBox(ui);
      secondReturned = SendPartSampleWithin(hwnd, 5000);
      Sleep(300);
      boxes = SpaceBoxes(ui).size();
      for (int i = 0; i < 3; ++i, Sleep(300)) CloseSpaceBoxes(ui);
    });
    SendSample(hwnd, 1, 10ll << 20, 1.0, "https://x/2301/lumora.7z");  // returns once its box is closed
    other.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(secondReturned) << "the second sample opened no box of its own";
    EXPECT_EQ(1u, boxes);
    EXPECT_TRUE(Visible(dlg.m_btnInstall));
    EXPECT_FALSE(Visible(dlg.m_btnPause));
    // The attempt has warned: a later sample of it (a transfer that has not met its stop yet)
    // opens no box; the next start warns anew.
    for (bool restarted : {false, true}) {
      if (restarted) dlg.StartDownload(true, false);  // Install again (the transfer still busy)
      bool again = false;
      std::thread closer([&] {
        again = WaitForSpaceBox(ui);
        for (int i = 0; i < 3; ++i, Sleep(300)) CloseSpaceBoxes(ui);
      });
      SendSample(hwnd, 1, 11ll << 20, 1.0, "https://x/2301/lumora.7z");
      closer.join();
      EXPECT_EQ(restarted, again) << (restarted ? "after a new start" : "in the same attempt");
    }
    dlg.m_bArchiveBusy = false;
  });
}

// A failure of an attempt hands its window steps (reports, pause, restart, box) to the UI thread.
// A stop made after the attempt's start, even one handled after the worker looked and posted,
// leaves the window as the stop left it: the failure changes only the disk, as its cause says
// (an archive that does not decode goes, a kept one stays). Each step runs once as it is
// (nothing stopped the start) and once followed by a Pause before the UI thread gets to it.
TEST_F(FlowTest, AFailureOfAStartThatAStopOvertookChangesOnlyTheDisk) {
  using Step = void (*)(RavelinDownloaderDlg&, const DownloadThreadParam&, const std::wstring& archive);
  const struct {
    const char* name;
    Step step;
    std::vector<std::string> errors;  // reported when nothing stopped the start (sorted)
    int pauses;                       // "DL_Pause" of the step itself
    bool restarts, box, archiveStays;
  } cases[] = {
      {"the archive's transfer failed",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring&) {
         d.RestartFromFallback(p, {L"11", L"23"});
       },
       {"11", "23"}, 1, true, false, true},
      {"the archive failed its check",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring& archive) {
         d.RestartWithoutArchive(p, archive, L"33");
       },
       {"33"}, 1, true, false, false},
      {"the extraction: the archive does not decode",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring& archive) {
         d.AfterFailedExtraction(p, ExtractionOutcome::kFetchAgain, archive);
       },
       {"41"}, 1, true, false, false},
      {"the extraction: a target held open",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring& archive) {
         d.AfterFailedExtraction(p, ExtractionOutcome::kKeepAndPause, archive);
       },
       {"41"}, 1, false, false, true},
      {"the extraction: the drive is full",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring& archive) {
         d.AfterFailedExtraction(p, ExtractionOutcome::kDriveFull, archive);
       },
       {}, 1, false, true, true},
      {"the pre-check: a part the folder cannot name",
       [](RavelinDownloaderDlg& d, const DownloadThreadParam& p, const std::wstring&) {
         EXPECT_FALSE(d.FetchVersionAndPartList(p));
       },
       {"25"}, 0, false, false, true},
  };
  Run([&](RavelinDownloaderDlg& dlg) {
    g_mainWindow = dlg.m_hWnd;
    DWORD ui = GetCurrentThreadId();
    int n = 0;
    for (const auto& c : cases)
      for (bool stopped : {false, true}) {
        std::string what = std::string(c.name) + (stopped ? ", then a Pause" : "");
        Prepare(dlg, "failure_after_stop_" + std::to_string(n++));
        // The version and a list known, the list's part too long for this folder (the pre-check's
        // case): no step here fetches anything.
        std::string name = "data" + std::string(259 - (dir.size() + 1) - 4 - 4 + 1, 'n');
        PartRecords parts;
        ASSERT_EQ(PartListStatus::kOk, ParsePartListText("lumora.7z[][1][1][1]\n" + name + "[][1][1][1]\n", &parts));
        dlg.m_vecParts = parts;
        dlg.SetVersion(L"1.0");
        // Starts are kept for a transfer said to run: no worker runs here, and a restart shows as
        // a start kept (the attempt's own is dropped).
        dlg.m_bArchiveBusy = true;
        dlg.StartDownload(true, false);
        dlg.m_pendingStart.reset();
        DownloadThreadParam p = AttemptParam(dlg);
        std::wstring archive = p.szTmpDir + L"\\lumora.7z";
        ASSERT_TRUE(rvtest::WriteFileBytes(archive, "the checked archive"));
        std::atomic<bool> done{false}, boxShown{false};
        std::thread closer([&] {
          for (; !done; Sleep(50))
            if (!SpaceBoxes(ui).empty()) {
              boxShown = true;
              CloseSpaceBoxes(ui);
            }
        });
        c.step(dlg, p, archive);
        if (stopped) dlg.OnPause();  // handled after the step was posted, before it runs
        uitest::PumpFor(500);
        done = true;
        closer.join();
        size_t expected = stopped ? 1 : c.errors.size() + c.pauses;
        if (expected) {
          EXPECT_TRUE(WaitEvents(expected)) << what;
        }
        WaitEventsQuiet(300, 3000);
        EXPECT_EQ(stopped ? std::vector<std::string>{} : c.errors, ErrorTypes()) << what;
        EXPECT_EQ(static_cast<size_t>(stopped ? 1 : c.pauses), Count("DL_Pause")) << what;
        EXPECT_EQ(!stopped && c.restarts, dlg.m_pendingStart != nullptr) << what << ": a restart";
        EXPECT_EQ(!stopped && c.restarts ? 1 : 0, dlg.m_nRetryCount.load()) << what;
        EXPECT_EQ(!stopped && c.box, boxShown.load()) << what << ": the free-space box";
        EXPECT_EQ(c.archiveStays, GetFileAttributesW(archive.c_str()) != INVALID_FILE_ATTRIBUTES) << what;
        if (stopped) {
          EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase) << what;
          EXPECT_TRUE(Visible(dlg.m_btnContinue) && !Visible(dlg.m_btnPause) && !Visible(dlg.m_btnInstall)) << what;
        }
        dlg.m_pendingStart.reset();
        ClearEvents();
      }
    dlg.m_bArchiveBusy = false;
  });
}

// The drive fills while the parts still transfer: the extraction fails on it first, and the
// part's transfer fails on the same drive while the free-space box is open (its failure handed
// over from its worker, and a sample of a transfer still running). The window is paused before
// its box opens, so the part's failure finds the attempt overtaken: one box, no "11", no restart,
// the window left paused with Continue.
TEST_F(FlowTest, AFullDriveAfterTheExtractionPausesBeforeItsBoxSoAFailingPartAddsNothing) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "full_drive_parts");
    HWND hwnd = dlg.m_hWnd;
    g_mainWindow = hwnd;
    DWORD ui = GetCurrentThreadId();
    // A restart shows as a start kept for a transfer said to run (no worker runs here).
    dlg.m_bArchiveBusy = true;
    dlg.StartDownload(true, false);
    dlg.m_pendingStart.reset();
    dlg.m_dTotalMB = 1e12;  // every sample finds too little space
    DownloadThreadParam p = AttemptParam(dlg);
    std::wstring archive = p.szTmpDir + L"\\lumora.7z";
    ASSERT_TRUE(rvtest::WriteFileBytes(archive, "the checked archive"));

    std::atomic<bool> done{false}, opened{false};
    std::atomic<int> phaseUnderTheBox{-1};
    std::set<HWND> boxes;
    std::thread parts([&] {  // the part-list worker and its transfer
      opened = WaitForSpaceBox(ui);
      phaseUnderTheBox = dlg.m_nPhase.load();
      dlg.RestartFromFallback(p, {L"11"});
      Sleep(500);  // the UI thread runs what was handed over inside the box's loop
      SendPartSampleWithin(hwnd, 3000);
      // Every box shown, closed until none has come for a second.
      for (DWORD quiet = GetTickCount(); GetTickCount() - quiet < 1000; Sleep(100))
        for (HWND box : SpaceBoxes(ui)) {
          boxes.insert(box);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          quiet = GetTickCount();
        }
      done = true;
    });
    dlg.AfterFailedExtraction(p, ExtractionOutcome::kDriveFull, archive);
    uitest::PumpUntil([&] { return done.load(); }, 30000);
    parts.join();
    WaitEventsQuiet(300, 3000);
    ASSERT_TRUE(opened) << "no free-space box";
    EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, phaseUnderTheBox.load()) << "the box came over a running window";
    EXPECT_EQ(1u, boxes.size()) << "free-space boxes";
    EXPECT_EQ(std::vector<std::string>{}, ErrorTypes());
    EXPECT_EQ(1u, Count("DL_Pause"));
    EXPECT_EQ(0, dlg.m_nRetryCount.load()) << "a restart";
    EXPECT_EQ(nullptr, dlg.m_pendingStart) << "a restart";
    EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase.load());
    EXPECT_TRUE(Visible(dlg.m_btnContinue) && dlg.m_btnContinue.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_btnPause) || Visible(dlg.m_btnInstall));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(archive.c_str())) << "the checked archive is gone";
    dlg.m_pendingStart.reset();
    dlg.m_bArchiveBusy = false;
  });
}

TEST_F(FlowTest, TheSpinnerShowsExtractionOverTransfersAndChecksOtherwise) {
  // Each case starts from a look other than the one the tick must leave, so that a tick that
  // shows, hides or writes where it should not is seen; "left as is" is checked from both looks.
  const wchar_t* kOther = L"其他";
  const struct {
    const char* name;
    bool extract, transfer, hashing;
    int retries;
    bool shownBefore;
    bool shown;
    const wchar_t* text;  // the label's text after the tick (the preset kOther when left)
  } cases[] = {
      {"extraction", true, true, false, 0, false, true, L"安装中!"},
      {"transfer", false, true, true, 0, true, false, nullptr},
      {"check", false, false, true, 0, false, true, L"校验文件中..."},
      {"retries 6, hidden", false, false, true, 6, false, false, kOther},
      {"retries 6, shown", false, false, true, 6, true, true, kOther},
      {"nothing running", false, false, false, 0, true, true, kOther},
  };
  Run([&](RavelinDownloaderDlg& dlg) {
    for (const auto& c : cases) {
      dlg.m_gifSpinner.ShowWindow(c.shownBefore ? SW_SHOW : SW_HIDE);
      dlg.SetLabelText(dlg.m_lblVerify, kOther);
      dlg.m_bExtractBusy = c.extract;
      dlg.m_bArchiveBusy = c.transfer;
      dlg.m_bPartsHashing = c.hashing;
      dlg.m_nRetryCount = c.retries;
      dlg.SendMessage(WM_TIMER, RavelinDownloaderDlg::kSpinnerTimer, 0);
      EXPECT_EQ(c.shown, Visible(dlg.m_gifSpinner)) << c.name;
      if (c.text) {
        EXPECT_EQ(c.text, Text(dlg.m_lblVerify)) << c.name;
      }
    }
    dlg.m_bExtractBusy = dlg.m_bArchiveBusy = dlg.m_bPartsHashing = false;
    dlg.m_nRetryCount = 0;
    dlg.KillTimer(RavelinDownloaderDlg::kSpinnerTimer);
  });
}

TEST_F(FlowTest, ExtractionMessagesMoveTheBarAndReportThreeMilestonesOnce) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "extract_bar");
    const struct { uint64_t doneMiB; int bar; size_t decompress; } steps[] = {
        {4, 4, 0}, {5, 5, 1}, {29, 29, 1}, {100, 100, 3}, {50, 50, 3}};
    for (const auto& s : steps) {
      dlg.m_extractProgress.total = 100ull << 20;
      dlg.m_extractProgress.completed = s.doneMiB << 20;
      dlg.PostMessage(WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&dlg.m_extractProgress), kDecompressProgressTag);
      uitest::PumpFor(100);
      EXPECT_EQ(s.bar, dlg.m_barExtract.GetPos()) << s.doneMiB;
      if (s.decompress) {
        EXPECT_TRUE(WaitEvents(s.decompress));
      }
      Sleep(200);
      EXPECT_EQ(s.decompress, Count("DL_Decompress")) << s.doneMiB;
    }
    EXPECT_TRUE(dlg.m_bExtracting);
    // Another tag is no progress of ours.
    dlg.m_extractProgress.completed = 10ull << 20;
    dlg.PostMessage(WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&dlg.m_extractProgress), 1);
    uitest::PumpFor(100);
    EXPECT_EQ(50, dlg.m_barExtract.GetPos());
  });
}

TEST_F(FlowTest, TwoWorkersFinishingTogetherEnterTheLastPhaseOnce) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "finish_once");
    dlg.m_bDownloaded = dlg.m_bExtracted = dlg.m_bChecked = true;
    {
      Background a([&] { dlg.FinishInstall(); }), b([&] { dlg.FinishInstall(); });
    }
    ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000));
    uitest::PumpFor(500);
    EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_btnPause) || Visible(dlg.m_barDownload) || Visible(dlg.m_gifSpinner));
    EXPECT_EQ(L"下载量: 10.0MB/10.0MB", Text(dlg.m_lblAmount));
    EXPECT_EQ(100, dlg.m_barDownload.GetPos());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\tmp_download").c_str()));
    ASSERT_TRUE(WaitEvents(2));
    Sleep(500);
    EXPECT_EQ(1u, Count("DL_Md5Check"));
    EXPECT_EQ(1u, Count("DL_Ready2Play"));
    // Both reports read their sections before the folder went: they carry the values.
    for (const Json::Value& e : Events())
      if (BodyOf(e)["EventID"].asString() == "DL_Ready2Play") {
        EXPECT_EQ("100%", BodyOf(e)["EventValue"]["downloaded"].asString());
      }
  });
}

std::vector<std::string> g_shellLines;
void RecordShellLine(const char* line) { g_shellLines.push_back(line); }

// The finish opens its page only for an address longer than 7 characters, and as the signed-in
// user: through the desktop shell (the browser stand-in then records no opener, though this
// program's environment names one that a browser it started itself would inherit), and, when
// the shell does not answer, not at all, as this process is elevated (under Wine every one is).
TEST_F(FlowTest, TheFinishOpensItsPageThroughTheDesktopShellOnlyForAnAddressLongerThanSeven) {
  const std::string shell = "page opened by the desktop shell";
  const std::string page = "http://127.0.0.1:1/analyzeinstall.aspx?o=1&g=110&t=" + std::to_string(GetTickCount());
  struct Row {
    const char* what;
    std::string address;
    bool noShell;
    std::vector<std::string> lines;
    std::string logged;  // the stand-in's log line; "": none
  } rows[] = {
      {"seven characters", "http://", false, {}, ""},
      {"eight characters", "http://a", false, {shell}, "http://a/\n"},  // the browser gets it canonical
      {"a page", page + "&row=2", false, {shell}, page + "&row=2\n"},
      {"a page, no shell", page + "&row=3", true,
       {"page not opened: the desktop shell did not answer and this process is elevated"}, ""},
  };
  const ShellOpenPretence noShell = {true, ShellOpenPretence::kAsTheTokenSays};
  ASSERT_FALSE(rvtest::OpenedByThisProgram().empty()) << "run through ctest, which names the program";
  g_shellOpenObserver = &RecordShellLine;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_shellLines.clear();
    g_shellOpenPretence = row.noShell ? &noShell : nullptr;
    const size_t logBefore = rvtest::BrowserLog().size();
    uitest::LoadSkinGlobals();  // the last row's frame freed them as it closed
    Run([&](RavelinDownloaderDlg& dlg) {
      PrepareFinish(dlg, "finish_page");
      std::wstring address(row.address.begin(), row.address.end());
      wcscpy(dlg.m_szDownloadedPopAddress, address.c_str());
      dlg.m_bDownloaded = dlg.m_bExtracted = dlg.m_bChecked = true;
      Background([&] { dlg.FinishInstall(); }).Finish();
      EXPECT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000));
    });
    // A page opened reaches the stand-in within seconds; one not opened has had as long.
    if (row.logged.empty())
      Sleep(2000);
    else
      for (int i = 0; i < 200 && rvtest::BrowserLog().size() < logBefore + row.logged.size(); ++i) Sleep(50);
    EXPECT_EQ(row.lines, g_shellLines);
    EXPECT_EQ(row.logged, rvtest::BrowserLog().substr(logBefore));
  }
  g_shellOpenPretence = nullptr;
  g_shellOpenObserver = nullptr;
}

// A worker of an earlier start still in the engine when the finish comes (its size probe not yet
// answered): the finish stops it before the temporary folder goes, or the engine would make the
// folder again and fetch the archive behind the ready window.
TEST_F(FlowTest, TheFinishStopsATransferStillRunningBeforeTheTemporaryFolderGoes) {
  SilentServer server;
  ASSERT_NE(0, server.Port());
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "late_transfer");
    DownloadThreadParam p;
    p.szTmpDir = dir + L"\\tmp_download";
    p.pDlg = &dlg;
    p.nStopsAtStart = dlg.m_nStopsMade;
    std::wstring list = L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/2301/lumora.7z\r\n";
    std::atomic<int> result{1};
    Background call([&] { result = dlg.CallEngine(p, list, p.szTmpDir, nullptr, 1); });
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Accepted() >= 1; }, 10000)) << "the transfer never connected";
    dlg.m_bDownloaded = dlg.m_bExtracted = dlg.m_bChecked = true;
    Background([&] { dlg.FinishInstall(); }).Finish();
    ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 20000));
    EXPECT_TRUE(call.Done()) << "the transfer still runs after the finish removed its folder";
    call.Finish();
    EXPECT_EQ(RavelinDownloaderDlg::kEngineStopped, result.load());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(p.szTmpDir.c_str()));
    EXPECT_EQ(0, dlg.m_nEngineCalls.load());
  });
}

// A call that stays in the engine longer than one stop raises its flags (one that does not see
// them for a while; here the count of calls in the engine held up by the test as such a call
// holds it): the finish stops it again and waits until it has ended before the temporary folder
// goes. Its progress samples meanwhile find the window ready to play: the final amount and
// status stay, and no milestone report starts to read the status file about to go.
TEST_F(FlowTest, TheFinishWaitsForACallLongInTheEngineWhoseSamplesChangeNothing) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "long_call");
    dlg.m_dTotalMB = 20;  // the archive's 10 MB present, a part's 10 MB still to come
    HWND hwnd = dlg.m_hWnd;
    std::wstring tmp = dir + L"\\tmp_download";
    std::wstring amountBefore, amountAfter, statusBefore, statusAfter;
    size_t milestonesBefore = 0, milestonesAfter = 0;
    bool ready = false, tmpThere = false;
    ++dlg.m_nEngineCalls;  // in the engine since before the finish
    Background call([&] {
      DWORD start = GetTickCount();
      while (dlg.m_nPhase != RavelinDownloaderDlg::kPhaseReady && GetTickCount() - start < 20000) Sleep(10);
      ready = dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady;
      DWORD readyAt = GetTickCount();
      Sleep(1000);  // the finish's reports have come in
      amountBefore = Text(dlg.m_lblAmount);
      statusBefore = Text(dlg.m_lblStatus);
      milestonesBefore = Count("DL_Downloaded");
      SendSample(hwnd, 2, 9 << 20, 100.0, "https://x/2301/data001.pak");
      amountAfter = Text(dlg.m_lblAmount);
      statusAfter = Text(dlg.m_lblStatus);
      Sleep(1000);
      milestonesAfter = Count("DL_Downloaded");
      while (GetTickCount() - readyAt < 7000) Sleep(10);  // longer than one stop's repeats
      tmpThere = GetFileAttributesW(tmp.c_str()) != INVALID_FILE_ATTRIBUTES;
      --dlg.m_nEngineCalls;  // the call ends
    });
    dlg.m_bDownloaded = dlg.m_bExtracted = dlg.m_bChecked = true;
    Background([&] { dlg.FinishInstall(); }).Finish();
    call.Finish();
    ASSERT_TRUE(ready);
    EXPECT_TRUE(tmpThere) << "the temporary folder went while a call was still in the engine";
    EXPECT_TRUE(uitest::PumpUntil([&] { return GetFileAttributesW(tmp.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10000))
        << "the temporary folder stays after the call ended";
    EXPECT_EQ(L"下载量: 20.0MB/20.0MB", amountBefore);
    EXPECT_EQ(amountBefore, amountAfter) << "a sample after ready to play";
    EXPECT_EQ(statusBefore, statusAfter) << "a sample after ready to play";
    EXPECT_EQ(milestonesBefore, milestonesAfter) << "a milestone report after ready to play";
    EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled());
  });
}

// A pause holds for the start it overtook: a transfer of that start that is in the engine is
// stopped, and one that would begin after the pause (its worker was hashing) is not made. A start
// made after the pause (Continue, a restart) transfers as usual.
TEST_F(FlowTest, AStartOvertakenByAPauseMakesNoFurtherTransfer) {
  SilentServer server;
  ASSERT_NE(0, server.Port());
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "overtaken");
    auto recordNow = [&] {
      DownloadThreadParam p;
      p.szTmpDir = dir + L"\\tmp_download";
      p.pDlg = &dlg;
      p.nStopsAtStart = dlg.m_nStopsMade;
      return p;
    };
    std::wstring list = L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/2301/lumora.7z\r\n";
    DownloadThreadParam before = recordNow();
    std::atomic<int> first{1};
    Background running([&] { first = dlg.CallEngine(before, list, before.szTmpDir, nullptr, 1); });
    ASSERT_TRUE(uitest::PumpUntil([&] { return server.Accepted() == 1; }, 10000));
    dlg.OnPause();
    EXPECT_TRUE(uitest::PumpUntil([&] { return running.Done(); }, 10000)) << "the running transfer was not stopped";
    running.Finish();
    EXPECT_EQ(RavelinDownloaderDlg::kEngineStopped, first.load());

    EXPECT_TRUE(dlg.Overtaken(before));
    int late = 1;
    Background([&] { late = dlg.CallEngine(before, list, before.szTmpDir, nullptr, 1); }).Finish();
    EXPECT_EQ(RavelinDownloaderDlg::kEngineStopped, late);
    uitest::PumpFor(500);
    EXPECT_EQ(1, server.Accepted()) << "a transfer of the overtaken start reached the server";

    DownloadThreadParam after = recordNow();
    EXPECT_FALSE(dlg.Overtaken(after));
    Background resumed([&] { dlg.CallEngine(after, list, after.szTmpDir, nullptr, 1); });
    EXPECT_TRUE(uitest::PumpUntil([&] { return server.Accepted() == 2; }, 10000)) << "a later start made no transfer";
    dlg.StopTransfers();
    EXPECT_TRUE(uitest::PumpUntil([&] { return resumed.Done(); }, 10000));
  });
}

// Reads the status file's sections back: when the finish removes the file before they have read,
// the reports carry the defaults (version "0", "0%").
TEST_F(FlowTest, EveryReportStartedBeforeTheFinishReadsTheStatusFileBeforeItGoes) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "finish_reads");
    dlg.SetVersion(L"2301");
    dlg.m_bChecked = true;
    // The extraction's end: its last values (three milestones) are queued just before the finish,
    // whose last refresh finds every file present and passes all six download milestones.
    dlg.m_extractProgress.total = dlg.m_extractProgress.completed = 100ull << 20;
    // Those reports read late (a busy machine): the finish's own two read at once.
    g_beforeSectionRead = [](int type) {
      if (type == kEventDownloaded || type == kEventDecompress) Sleep(500);
    };
    Background([&] { dlg.ExtractionDone(); }).Finish();
    bool ready = uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000);
    bool reported = WaitEvents(11);
    g_beforeSectionRead = nullptr;
    ASSERT_TRUE(ready);
    ASSERT_TRUE(reported);
    Sleep(500);
    EXPECT_EQ(6u, Count("DL_Downloaded"));
    EXPECT_EQ(3u, Count("DL_Decompress"));
    for (const Json::Value& e : Events()) {
      Json::Value body = BodyOf(e);
      std::string id = body["EventID"].asString();
      const Json::Value& v = body["EventValue"];
      EXPECT_EQ("2301", v["version"].asString()) << id;
      if (id == "DL_Downloaded") {
        EXPECT_EQ("100%", v["downloaded"].asString()) << id;
      }
      if (id == "DL_Decompress") {
        EXPECT_NE("0%", v["Lumoraextracted"].asString()) << id;
      }
    }
  });
}

// A download worker that finds the archive present after an earlier attempt extracted it does
// not extract again: the finish comes only from its part-list worker, which finds every part
// present (here: none listed) and finishes at once, while the download worker may still be
// between starting it and marking the archive downloaded.
TEST_F(FlowTest, APartListWorkerFinishingAtOnceAfterAnEarlierExtractionShowsPlay) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "parts_at_once");
    dlg.m_bExtracted = true;
    auto param = std::make_shared<DownloadThreadParam>();
    param->szUrlBase = L"http://127.0.0.1:1/";
    param->szInstallDir = dir + L"\\";
    param->szTmpDir = dir + L"\\tmp_download";
    param->hWnd = dlg.m_hWnd;
    param->pDlg = &dlg;
    g_partsStartDelayMs = 500;  // the download worker's moment, widened
    Background([&] { dlg.StartPartsWorker(param); }).Finish();
    g_partsStartDelayMs = 0;
    EXPECT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000));
    EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled());
    ASSERT_TRUE(dlg.m_hPartsThread);
    EXPECT_TRUE(uitest::PumpUntil([&] { return WaitForSingleObject(dlg.m_hPartsThread, 0) == WAIT_OBJECT_0; }, 10000));
  });
}

// Pause and Continue while the archive is extracted: the start is kept for the extraction's
// worker, which hands it to a new download worker when the extraction ends, just before its
// finish. That worker begins once the installation is complete and must do nothing: fetching the
// archive again would re-create the temporary folder, and its failure would pause over Play.
TEST_F(FlowTest, AStartKeptDuringTheExtractionDoesNothingOnceTheInstallationIsComplete) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "kept_start");
    // What the attempt knows; every source refuses, so any transfer fails.
    for (wchar_t* base : {dlg.m_szDomainUrl, dlg.m_szDomainUrlHttp, dlg.m_szSourceIp, dlg.m_szSourceIpHttp})
      wcscpy(base, L"http://127.0.0.1:1/");
    dlg.SetVersion(L"2301");
    PartRecord archive;
    archive.strName = "lumora.7z";
    archive.dSize = 10 << 20;
    archive.nDir = 2301;
    dlg.m_vecParts = {archive};
    dlg.m_arrArchiveFiles.Add(L"2301/lumora.7z");
    dlg.m_bChecked = true;  // the parts were done before
    dlg.m_bExtractBusy = true;
    dlg.OnPause();
    dlg.OnContinue();
    ASSERT_TRUE(dlg.m_pendingStart) << "the start is kept for the extraction";
    ASSERT_TRUE(WaitEvents(2));  // that pause and continue
    Sleep(300);
    ClearEvents();
    // The extraction's worker: the busy step ends, then the extraction's finish.
    Background([&] {
      dlg.SetStartBusy(dlg.m_bExtractBusy, false);
      dlg.ExtractionDone();
    }).Finish();
    HANDLE kept = dlg.m_hWorkerThread;
    ASSERT_TRUE(kept) << "the kept start was taken over";
    EXPECT_TRUE(uitest::PumpUntil([&] { return WaitForSingleObject(kept, 0) == WAIT_OBJECT_0; }, 30000));
    uitest::PumpFor(1000);
    EXPECT_EQ(RavelinDownloaderDlg::kPhaseReady, dlg.m_nPhase);
    EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_btnContinue) || Visible(dlg.m_btnPause));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\tmp_download").c_str()));
    EXPECT_EQ(kept, dlg.m_hWorkerThread) << "no restart";
    EXPECT_EQ(0u, Count("DL_Error"));
    EXPECT_EQ(0u, Count("DL_Pause"));
  });
}

// Once the work is complete, the steps a worker of an earlier start may still hand over, or a
// click that raced the finish, leave the ready look: Play stays, nothing starts.
TEST_F(FlowTest, OnceCompleteNoPauseOrRestartTakesPlayAway) {
  const struct {
    const char* step;
    void (*run)(RavelinDownloaderDlg&);
  } steps[] = {
      {"a worker's pause", [](RavelinDownloaderDlg& w) { w.OnPause(); }},
      {"a worker's restart", [](RavelinDownloaderDlg& w) { w.StartDownload(false, false); }},
      {"a restart from the fallback source",
       [](RavelinDownloaderDlg& w) {
         DownloadThreadParam p;
         p.nStopsAtStart = w.m_nStopsMade;
         w.RestartFromFallback(p, {L"11"});
       }},
      {"Continue", [](RavelinDownloaderDlg& w) { w.OnContinue(); }},
      {"the start Install makes", [](RavelinDownloaderDlg& w) { w.StartDownload(true, false); }},
  };
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "ready_stays");
    dlg.m_bArchiveBusy = true;  // a transfer of a worker that began before the end runs on
    dlg.StartDownload(true, false);
    ASSERT_TRUE(dlg.m_pendingStart);
    dlg.m_bDownloaded = dlg.m_bExtracted = dlg.m_bChecked = true;
    dlg.FinishInstall();
    EXPECT_FALSE(dlg.m_pendingStart) << "the finish drops the start kept for later";
    ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000));
    dlg.SetStartBusy(dlg.m_bArchiveBusy, false);  // that transfer ends: nothing to take over
    EXPECT_FALSE(dlg.m_hWorkerThread);
    for (const auto& s : steps) {
      s.run(dlg);
      uitest::PumpFor(200);
      EXPECT_EQ(RavelinDownloaderDlg::kPhaseReady, dlg.m_nPhase) << s.step;
      EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled()) << s.step;
      EXPECT_FALSE(Visible(dlg.m_btnPause) || Visible(dlg.m_btnContinue) || Visible(dlg.m_gifSpinner)) << s.step;
      EXPECT_FALSE(dlg.m_hWorkerThread || dlg.m_pendingStart) << s.step;
    }
    Sleep(300);
    for (const char* id : {"DL_Pause", "DL_Continue"}) EXPECT_EQ(0u, Count(id)) << id;
  });
}

// The extraction posts its progress; the download worker hands its finish over when it ends. An
// action handed over before that last progress message (still queued: the window was busy) takes
// the finish with it ahead of the message: the finish must still write the extraction's 100%.
TEST_F(FlowTest, TheFinishAfterTheExtractionCarriesItsLastValuesWhileItsMessagesWait) {
  Run([&](RavelinDownloaderDlg& dlg) {
    PrepareFinish(dlg, "finish_extracted");
    dlg.m_bChecked = true;
    ExtractProgress& record = dlg.m_extractProgress;
    record.total = 100ull << 20;
    record.completed = 50ull << 20;
    dlg.PostMessage(WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&record), kDecompressProgressTag);
    uitest::PumpFor(100);
    ASSERT_EQ(50, dlg.m_barExtract.GetPos());
    HWND hwnd = dlg.m_hWnd;
    // The worker's side, while this (the UI) thread handles nothing.
    std::thread worker([&] {
      dlg.PostToUi([](RavelinDownloaderDlg&) {});
      record.completed = 100ull << 20;
      PostMessageW(hwnd, WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&record), kDecompressProgressTag);
      dlg.ExtractionDone();
    });
    worker.join();
    ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.m_nPhase == RavelinDownloaderDlg::kPhaseReady; }, 10000));
    uitest::PumpFor(300);
    EXPECT_EQ(100, dlg.m_barExtract.GetPos());
    ASSERT_TRUE(WaitEvents(2));
    Sleep(500);
    size_t finishes = 0;
    for (const Json::Value& e : Events()) {
      std::string id = BodyOf(e)["EventID"].asString();
      if (id != "DL_Md5Check" && id != "DL_Ready2Play") continue;
      ++finishes;
      EXPECT_EQ("100%", BodyOf(e)["EventValue"]["Lumoraextracted"].asString()) << id;
    }
    EXPECT_EQ(2u, finishes);
    EXPECT_TRUE(Visible(dlg.m_btnPlay) && dlg.m_btnPlay.IsWindowEnabled());
    EXPECT_FALSE(Visible(dlg.m_lblAmount) || Visible(dlg.m_lblSpeed) || Visible(dlg.m_barDownload));
  });
}

TEST_F(FlowTest, TheLastPhaseWaitsForEveryPartOfTheWork) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "finish_waits");
    dlg.m_bDownloaded = dlg.m_bExtracted = true;
    dlg.m_bChecked = false;
    dlg.FinishInstall();
    uitest::PumpFor(300);
    EXPECT_NE(RavelinDownloaderDlg::kPhaseReady, dlg.m_nPhase);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\tmp_download").c_str()));
    dlg.m_bExtracted = false;
    dlg.m_bChecked = true;
    dlg.FinishInstall();
    uitest::PumpFor(300);
    EXPECT_EQ(100, dlg.m_barDownload.GetPos()) << "downloaded and checked: the bar is full";
    EXPECT_NE(RavelinDownloaderDlg::kPhaseReady, dlg.m_nPhase);
  });
}

// The part-list worker of the last attempt may end after that attempt's failure paused the window
// at the restart limit: the paused look and its "网络错误" stay.
TEST_F(FlowTest, AWorkerEndingAfterThePauseLeavesThePausedLook) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "finish_paused");
    dlg.m_bArchiveBusy = true;  // no worker starts here
    dlg.StartDownload(true, false);
    for (int restart = 0; restart <= RavelinDownloaderDlg::kRetryLimit; ++restart) {
      dlg.OnPause();
      dlg.StartDownload(false, false);
    }
    dlg.m_bArchiveBusy = false;
    ASSERT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase);
    int bar = dlg.m_barDownload.GetPos();
    dlg.m_dTotalMB = 10;
    dlg.SetPresent("data001.pak", 2 << 20);
    dlg.m_bDownloaded = dlg.m_bExtracted = false;
    dlg.m_bChecked = true;  // the parts were verified; the archive failed
    dlg.FinishInstall();
    uitest::PumpFor(300);
    EXPECT_EQ(L"网络错误", Text(dlg.m_lblStatus));
    EXPECT_EQ(bar, dlg.m_barDownload.GetPos());
    EXPECT_TRUE(Visible(dlg.m_btnContinue));
    EXPECT_EQ(RavelinDownloaderDlg::kPhasePaused, dlg.m_nPhase);
  });
}

TEST_F(FlowTest, PlayOutsideTheLastPhaseOnlyReports) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "play_early");
    dlg.m_nPhase = RavelinDownloaderDlg::kPhaseRunning;
    dlg.OnPlay();
    EXPECT_EQ(1u, Count("DL_Play")) << "awaited: there when Play returns";
    EXPECT_EQ(0, g_endCalls);
    EXPECT_TRUE(dlg.IsWindowVisible());
  });
}

TEST_F(FlowTest, PlayWithoutAnUpdaterStillReportsAndEnds) {
  Run([&](RavelinDownloaderDlg& dlg) {
    Prepare(dlg, "play_no_updater");
    dlg.m_nPhase = RavelinDownloaderDlg::kPhaseReady;
    dlg.OnPlay();
    EXPECT_EQ(1u, Count("DL_Play"));
    EXPECT_EQ(1, g_endCalls);
    EXPECT_FALSE(dlg.IsWindowVisible());
  });
}

std::mutex g_traceMutex;
std::vector<std::string> g_updaterLines;
// The workflow trace's lines about the updater, from whichever thread traces.
void RecordUpdaterLine(const char* line) {
  const char* at = strstr(line, " updater: ");
  if (!at) return;
  std::lock_guard<std::mutex> hold(g_traceMutex);
  g_updaterLines.push_back(at + 1);
}

// Play starts the updater with the installer's token only from a path that only administrators
// can change; otherwise as the signed-in user through the desktop shell, and without the shell
// not at all. Wine answers one default descriptor for every file, so each row's descriptors come
// through the test seam; the links are real. The updater stand-in records the name its
// environment gives: this program's when it was started with this process's token and
// environment, none when the desktop shell (started by the harness) started it.
TEST_F(FlowTest, PlayStartsTheUpdaterWithThisTokenOnlyFromAPathOnlyAdministratorsCanChange) {
  const wchar_t adminOnly[] = L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
  const wchar_t userOwned[] = L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)";
  const wchar_t usersModify[] = L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;ID;0x1301bf;;;AU)";
  const char* opener = std::getenv("RV_PAGE_OPENER");
  ASSERT_TRUE(opener && *opener) << "run through ctest, which names the program";
  enum Route { kToken, kShell, kNothing };
  const char* const kEnds[] = {"only administrators can change its path: started with this process's token",
                               ": started as the signed-in user through the desktop shell",
                               ": not started, the desktop shell did not take it"};
  const struct Row {
    const char* what;
    AdminOnlyChainPretence chain;
    bool noShell;
    bool throughLink;  // the install folder named through a link to it
    Route route;
    std::string why;  // how the trace's line about the updater starts, after "updater: "
  } rows[] = {
      {"only administrators can change it", {adminOnly, adminOnly, adminOnly, false}, false, false, kToken, ""},
      {"the same, no shell", {adminOnly, adminOnly, adminOnly, false}, true, false, kToken, ""},
      {"a user owns the levels above", {userOwned, adminOnly, adminOnly, false}, false, false, kShell,
       "the drive's root (depth 0): owner S-1-5-21-1-2-3-1001"},
      {"users may modify the install folder", {adminOnly, usersModify, adminOnly, false}, false, false, kShell,
       "the program's folder (depth "},
      {"a user owns the levels above, no shell", {userOwned, adminOnly, adminOnly, false}, true, false, kNothing,
       "the drive's root (depth 0): owner S-1-5-21-1-2-3-1001"},
      // Under Wine the open follows the host's link: the folder's handle has the target's path.
      {"a link on the way", {adminOnly, adminOnly, adminOnly, false}, false, true, kShell,
       helperstest::IsWine() ? "the program's folder (depth " : "the program's folder is a reparse point"},
      {"a volume without persistent ACLs", {adminOnly, adminOnly, adminOnly, true}, false, false, kShell,
       "the drive's root: a volume without persistent ACLs (pretended)"},
      // The levels' own answers: Wine gives every file its user's SID as the owner; on Windows a
      // build folder is the developer's too, somewhere on its path.
      {"as the levels answer", {nullptr, nullptr, nullptr, false}, false, false, kShell,
       helperstest::IsWine() ? "the drive's root (depth 0): owner S-1-5-21-" : ""},
  };
  const ShellOpenPretence noShell = {true, ShellOpenPretence::kAsTheTokenSays};
  g_shellOpenObserver = &RecordShellLine;
  g_workflowTraceSink = &RecordUpdaterLine;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_shellLines.clear();
    g_updaterLines.clear();
    g_shellOpenPretence = row.noShell ? &noShell : nullptr;
    g_adminOnlyChainPretence = &row.chain;
    uitest::LoadSkinGlobals();  // the last row's frame freed them as it closed
    std::wstring folder, named;
    std::unique_ptr<helperstest::ScopedFolderLink> link;  // kept until the updater has written
    Run([&](RavelinDownloaderDlg& dlg) {
      Prepare(dlg, "play_route");
      folder = named = dir;
      ASSERT_TRUE(CopyFileW(rvtest::WinPath(RV_UPDATER_STUB).c_str(), (dir + L"\\autoUpdate.exe").c_str(), FALSE));
      if (row.throughLink) {
        link.reset(new helperstest::ScopedFolderLink(dir + L"-link", dir));
        ASSERT_TRUE(link->made());
        named = dir + L"-link";
        dlg.m_strInstallDir = (named + L"\\").c_str();
      }
      dlg.m_nPhase = RavelinDownloaderDlg::kPhaseReady;
      const int endsBefore = g_endCalls;
      dlg.OnPlay();
      EXPECT_EQ(endsBefore + 1, g_endCalls);
    });
    // A started updater writes its record within a second or two (the shell starts it on its own),
    // given far longer for a loaded machine; one not started has had a while.
    const std::wstring recordPath = folder + L"\\launch_record.txt";
    std::string record;
    for (DWORD from = GetTickCount(); row.route != kNothing && (record = rvtest::ReadFileBytes(recordPath)).empty() &&
                                      GetTickCount() - from < 30000;)
      Sleep(50);
    if (row.route == kNothing) Sleep(3000);
    record = rvtest::ReadFileBytes(recordPath);
    {
      std::lock_guard<std::mutex> hold(g_traceMutex);
      ASSERT_EQ(1u, g_updaterLines.size()) << testing::PrintToString(g_updaterLines);
      const std::string& line = g_updaterLines[0];
      const std::string end = kEnds[row.route];
      EXPECT_EQ(0u, line.find("updater: " + row.why)) << line;
      EXPECT_TRUE(line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) << line;
    }
    const std::vector<std::string> viaShell = {"program started by the desktop shell"};
    const std::vector<std::string> noShellLine = {"program not started: the desktop shell did not answer"};
    EXPECT_EQ(row.route == kShell ? viaShell : row.route == kNothing ? noShellLine : std::vector<std::string>{},
              g_shellLines);
    if (row.route == kNothing) {
      EXPECT_EQ("", record) << "an updater started";
      continue;
    }
    // Its current folder, its command line naming it, and the name its environment gave.
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = record.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(record.substr(at, end - at));
    ASSERT_EQ(3u, lines.size()) << record;
    while (!lines[0].empty() && lines[0].back() == '\\') lines[0].pop_back();
    EXPECT_EQ(WStringToUtf8(named), lines[0]);
    EXPECT_NE(std::string::npos, lines[1].find("autoUpdate.exe")) << record;
    EXPECT_EQ(row.route == kToken ? opener : "", lines[2]) << "who started it: " << record;
  }
  g_workflowTraceSink = nullptr;
  g_adminOnlyChainPretence = nullptr;
  g_shellOpenPretence = nullptr;
  g_shellOpenObserver = nullptr;
}

TEST(VersionText, IsOneTo64SafeCharactersAfterTheLineEndsGo) {
  const struct { const char* body; const wchar_t* version; } cases[] = {
      {"2301\r\n", L"2301"}, {"\r\n", L""}, {"", L""}, {"2.3-01_b", L"2.3-01_b"},
      {"23\r\n01", L"2301"}, {"2301\n", L""}, {"../x", L""}, {"23 01", L""}, {"2301?a=1", L""},
      {"<html>", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.version, ParseVersionText(c.body, static_cast<int>(strlen(c.body)))) << c.body;
  std::string longest(64, '7'), tooLong(65, '7');
  EXPECT_EQ(std::wstring(64, L'7'), ParseVersionText(longest.c_str(), 64));
  EXPECT_EQ(L"", ParseVersionText(tooLong.c_str(), 65));
  EXPECT_EQ(L"", ParseVersionText(nullptr, 3));
  EXPECT_EQ(L"2301", ParseVersionText("2301\0junk", 9)) << "the text ends at its first NUL";
}

}  // namespace
