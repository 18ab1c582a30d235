// The whole installation, end to end, as a person goes through it: the test product installs the
// package from the test CDN under Wine, and each scenario checks what it leaves: the installed
// tree, the window, the uninstall list, the shortcuts, the registry, the reports received, the
// status file and what nginx served. Also the speed a throttled download shows, Pause, Continue,
// Close, a kill, a second instance, files present before Install, a silent event service, a drive
// without room; what goes wrong on the CDN's side and on the disk: install_faults_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <regex>
#include <set>

#include "gui_driver.h"
#include "install_fixture.h"
#include "resource.h"
#include "test_paths.h"

namespace {

using namespace e2e;

// 1
TEST_F(Install, CleanInstallFromTheMainSourceThenPlayStartsTheUpdater) {
  for (const char* shot : {"setup", "downloading", "extracting", "ready"})
    DeleteFileW(rvtest::WinPath(Env("RV_BUILD_DIR") + "/e2e_" + shot + ".png").c_str());
  ASSERT_EQ(0, Cdn("throttle main 6m"));  // the download lasts some seconds: the view can be seen
  mark = LogMark();
  const size_t browserMark = rvtest::BrowserLog().size();
  Installer in;
  START_INSTALL(in, "e2e_setup");
  ASSERT_TRUE(in.WaitDownloading());
  for (int id : {IDC_INSTALL, IDC_INSTALL_PATH, IDC_BROWSE2, IDC_AGREE_CHECK, IDC_AGREE_LABEL, IDC_AGREEMENT,
                 IDC_INSTALL_TO2, IDC_FREE_SPACE, IDC_CONTINUE, IDC_PLAY})
    EXPECT_FALSE(in.Visible(id)) << id;
  for (int id : {IDC_PAUSE, IDC_DOWNLOAD_BAR, IDC_AMOUNT, IDC_SPEED, IDC_TIME_LEFT}) EXPECT_TRUE(in.Visible(id)) << id;
  // The status file of the attempt, while it exists.
  EXPECT_TRUE(WaitFor([&] { return !in.Status(folder, L"Install", L"Time").empty(); }, 10000));
  ASSERT_TRUE(WaitFor([&] { return in.DoneMB() > 0; }, 30000)) << testing::PrintToString(in.Text(IDC_AMOUNT));
  EXPECT_TRUE(std::regex_match(in.Text(IDC_AMOUNT), std::wregex(L"下载量: [0-9]+\\.[0-9]MB/[0-9]+\\.[0-9]MB")))
      << testing::PrintToString(in.Text(IDC_AMOUNT));
  std::wstring status = in.Text(IDC_STATUS);
  EXPECT_TRUE(status == L"下载中..." || status == L"下载完成") << testing::PrintToString(status);
  EXPECT_EQ(0u, in.Text(IDC_SPEED).rfind(L"速度: ", 0)) << testing::PrintToString(in.Text(IDC_SPEED));
  in.Screenshot("e2e_downloading");
  auto extracting = [&] {
    return !in.Visible(IDC_PLAY) && ((in.Visible(IDC_VERIFY_LABEL) && in.Text(IDC_VERIFY_LABEL) == L"安装中!") ||
                                     (in.Visible(IDC_EXTRACT_BAR) && in.DoneMB() >= TotalMB() - 0.1));
  };
  // The speed while the archive comes at about 6 MB/s: a figure other than 0 is shown.
  std::set<std::wstring> speeds;
  WaitFor([&] {
    speeds.insert(in.Text(IDC_SPEED));
    return !in.Visible(IDC_PAUSE) || in.Visible(IDC_PLAY) || extracting();
  }, 120000);
  bool moving = false;
  for (const std::wstring& s : speeds)
    moving |= std::regex_match(s, std::wregex(L"速度: [0-9]+\\.[0-9]+ (KB|MB)/S")) && s != L"速度: 0.00 KB/S";
  EXPECT_TRUE(moving) << "speed texts seen while downloading: " << testing::PrintToString(speeds);
  // Extracting: the spinner's text says so. A small archive's extraction is short: its view is
  // kept when it is caught.
  WaitFor([&] { return extracting() || in.Visible(IDC_PLAY); }, 120000);
  if (extracting()) {
    in.Screenshot("e2e_extracting", 0);
    // Kept only when the capture still shows the extraction.
    if (in.Visible(IDC_PLAY)) DeleteFileW(rvtest::WinPath(Env("RV_BUILD_DIR") + "/e2e_extracting.png").c_str());
  }
  ExpectInstalled(in);
  in.Screenshot("e2e_ready");
  // The configured page opened once, through the desktop shell (as the signed-in user): the
  // browser stand-in names no opener, though the product's environment names this program.
  const std::string page = "http://127.0.0.1:1/analyzeinstall.aspx?o=1&g=110\n";
  EXPECT_TRUE(WaitFor([&] { return rvtest::BrowserLog().substr(browserMark) == page; }, 10000))
      << rvtest::BrowserLog().substr(browserMark);
  EXPECT_NE(std::string::npos, rvtest::ReadFileBytes(in.trace).find("shell: page opened by the desktop shell"));
  EXPECT_GT(Package().installed.size(), 50u) << "a tree worth checking file by file";
  ExpectFetchedOnceFrom("main");
  // Every milestone of the install reported: six of the download, three of the extraction.
  std::vector<std::string> ids;
  EXPECT_TRUE(WaitFor([&] {
    ids = EventIds();
    return Count(ids, "DL_Downloaded") >= 6 && Count(ids, "DL_Decompress") >= 3;
  }, 30000)) << testing::PrintToString(ids);
  EXPECT_EQ(1, IndexOf(ids, "DL_Install")) << "Install's report right after the start's: " << testing::PrintToString(ids);
  EXPECT_EQ(6, Count(ids, "DL_Downloaded"));
  EXPECT_EQ(3, Count(ids, "DL_Decompress"));
  EXPECT_LT(IndexOf(ids, "DL_Install"), IndexOf(ids, "DL_Downloaded"));
  EXPECT_GE(Count(ids, "DL_CheckT1"), 1) << "the archive's hash was computed and timed";
  EXPECT_EQ(0, Count(ids, "DL_Error")) << testing::PrintToString(ErrorTypes());
  EXPECT_EQ(0, Count(ids, "DL_Pause"));
  // The version came from the main source's plain-HTTP base, the part list from the main one.
  std::vector<Fetch> version = FetchesOf(mark, "/version.dat");
  ASSERT_FALSE(version.empty());
  EXPECT_EQ("main_http", version.back().endpoint);
  for (const Fetch& f : FetchesOf(mark, "/checkdownloadlist.dat")) EXPECT_EQ("main", f.endpoint);

  // Play: the updater starts in the install folder and the installer ends with code 0.
  ASSERT_TRUE(in.Click(IDC_PLAY));
  EXPECT_EQ(0u, in.product.WaitExit(60000));
  std::string record;
  ASSERT_TRUE(WaitFor([&] { return !(record = rvtest::ReadFileBytes(folder + L"\\launch_record.txt")).empty(); }, 20000))
      << "the updater did not run";
  // The record's first line is the updater's current folder, the second its command line.
  std::wstring wide = FromUtf8(record);
  std::wstring current = wide.substr(0, wide.find(L'\n'));
  while (!current.empty() && (current.back() == L'\\' || current.back() == L'\r')) current.pop_back();
  EXPECT_EQ(folder, current) << "its current folder: " << record;
  EXPECT_NE(std::wstring::npos, wide.find(L"autoUpdate.exe")) << record;
  ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Play") == 1; }, 10000));
  EXPECT_GT(IndexOf(EventIds(), "DL_Play"), IndexOf(EventIds(), "DL_Ready2Play"));
  EXPECT_EQ("DL_Play", EventIds().back()) << "no report after Play's";
}

// A steady throttled archive transfer, as the window shows it: a live speed near the rate,
// never a speed of 0, and an amount that moves.
TEST_F(Install, AThrottledDownloadShowsItsSpeedAndAMovingAmount) {
  ASSERT_EQ(0, Cdn("throttle main 1m"));
  Installer in;
  START_INSTALL(in);
  std::vector<std::wstring> speeds, amounts;
  // From the first speed shown (the part list and the start may take long on a loaded machine),
  // two more speed periods.
  ASSERT_TRUE(WaitFor([&] { return !in.Text(IDC_SPEED).empty(); }, 60000)) << "no speed shown";
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 9000) {
    std::wstring speed = in.Text(IDC_SPEED), amount = in.Text(IDC_AMOUNT);
    if (!speed.empty() && (speeds.empty() || speeds.back() != speed)) speeds.push_back(speed);
    if (amounts.empty() || amounts.back() != amount) amounts.push_back(amount);
    Sleep(50);
  }
  ASSERT_EQ(0, Cdn("throttle main"));
  ASSERT_FALSE(speeds.empty());
  for (const std::wstring& speed : speeds) {
    double kbs = 0;
    wchar_t unit[8] = L"";
    ASSERT_EQ(2, swscanf(speed.c_str(), L"速度: %lf %2ls", &kbs, unit)) << testing::PrintToString(speed);
    if (std::wstring(unit) == L"MB") kbs *= 1024;
    EXPECT_GT(kbs, 500) << testing::PrintToString(speeds);  // nginx sends 1024 KB/s
    EXPECT_LT(kbs, 2048) << testing::PrintToString(speeds);
  }
  EXPECT_GE(amounts.size(), 4u) << testing::PrintToString(amounts);
}

// 2
TEST_F(Install, PauseAndContinueResumeTheArchiveWhereItStopped) {
  Installer in;
  START_SLOW_INSTALL(in);
  ASSERT_TRUE(in.Click(IDC_PAUSE));
  ASSERT_TRUE(in.WaitPaused());
  EXPECT_TRUE(in.Enabled(IDC_CONTINUE));
  for (int id : {IDC_PAUSE, IDC_INSTALL, IDC_PLAY, IDC_SPINNER, IDC_VERIFY_LABEL}) EXPECT_FALSE(in.Visible(id)) << id;
  Sleep(1500);  // the stop reaches the transfer
  double paused = in.DoneMB();
  EXPECT_GT(paused, 0.0);
  EXPECT_FALSE(in.Status(folder, L"Pause", L"Time").empty()) << "the pause's status section";
  ASSERT_EQ(0, Cdn("throttle main"));  // full speed for the rest (nothing runs while paused)
  size_t resumed = LogMark();
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ASSERT_TRUE(in.WaitDownloading());
  // The amount never goes back below where the pause left it.
  double lowest = paused;
  WaitFor([&] {
    double now = in.Visible(IDC_AMOUNT) ? in.DoneMB() : -1;
    if (now >= 0 && now < lowest) lowest = now;
    return in.Visible(IDC_PLAY) || in.product.WaitExit(0) != STILL_ACTIVE;
  }, 180000);
  EXPECT_GE(lowest, paused) << "the amount went back after Continue";
  ExpectInstalled(in);
  std::vector<Fetch> before = FetchesOf(mark, "/" + Package().archiveUrl);
  std::vector<Fetch> after = FetchesOf(resumed, "/" + Package().archiveUrl);
  ASSERT_FALSE(after.empty());
  long long start = RangeStart(after[0]);
  EXPECT_GT(start, 0) << "the archive was asked for whole again: " << after[0].range;
  EXPECT_EQ(206, after[0].status);
  EXPECT_EQ(Package().archiveSize - start, BodyBytes(after)) << "only the missing bytes";
  EXPECT_GE(BodyBytes(before) - BodyBytes(after), start) << "the range starts within what was received";
  std::vector<std::string> ids = EventIds();
  EXPECT_EQ(0, Count(ids, "DL_Error")) << testing::PrintToString(ErrorTypes());
  EXPECT_GT(IndexOf(ids, "DL_Continue"), IndexOf(ids, "DL_Pause"));
  EXPECT_GT(IndexOf(ids, "DL_Pause"), IndexOf(ids, "DL_Install"));
}

// 2b: Pause and Continue while the archive is extracted, the parts done (they were present): the
// start is kept for the extraction and must end with the finish. The archive comes once, the
// temporary folder goes and stays gone, Play stays.
TEST_F(Install, PauseAndContinueDuringTheExtractionLeaveTheFinishAlone) {
  CopyFromPackage(folder, false);
  // Every answer of the main source comes late: a superfluous attempt's transfer would still be
  // asking for the archive when the finish removes the temporary folder under it.
  ASSERT_EQ(0, Cdn("fault main delay=1500"));
  Installer in;
  START_INSTALL(in);
  auto traced = [&](const char* line) { return rvtest::ReadFileBytes(in.trace).find(line) != std::string::npos; };
  // This package's extraction lasts about half a second; the parts are checked in its first
  // moments. Both are read from the product's trace.
  ASSERT_TRUE(WaitFor([&] {
    return (traced("extraction busy") && traced("part-list worker: ends")) || in.Visible(IDC_PLAY);
  }, 120000));
  ASSERT_TRUE(in.Click(IDC_PAUSE));
  ASSERT_TRUE(WaitFor([&] { return in.Visible(IDC_CONTINUE) || in.Visible(IDC_PLAY); }, 20000));
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  EXPECT_TRUE(traced("start kept for later (archive busy 0, extraction busy 1)"))
      << "Continue came after the extraction: this scenario's moment was missed";
  // The superfluous start has had time to run (it would fetch the archive again, or pause).
  bool undone = WaitFor([&] { return Exists(folder + L"\\tmp_download") || !in.Visible(IDC_PLAY); }, 10000);
  EXPECT_FALSE(undone) << "tmp_download there: " << Exists(folder + L"\\tmp_download")
                       << ", Play shown: " << in.Visible(IDC_PLAY);
  EXPECT_TRUE(in.Enabled(IDC_PLAY));
  std::vector<Fetch> archive = FetchesOf(mark, "/" + Package().archiveUrl);
  EXPECT_EQ(1u, archive.size());
  EXPECT_EQ(Package().archiveSize, BodyBytes(archive));
  std::vector<std::string> ids = EventIds();
  EXPECT_EQ(0, Count(ids, "DL_Error")) << testing::PrintToString(ErrorTypes());
  EXPECT_EQ(1, Count(ids, "DL_Pause"));
  EXPECT_EQ(1, Count(ids, "DL_Continue"));
}

// 2c: Pause while a worker hashes files that were there before its transfer: the stop finds no
// transfer to stop, and the worker, once its hash is done, must make none either. The worker is
// held at the end of its hash (RV_WORKFLOW_HOLD) until the window is paused.
struct PauseDuringAHashCase {
  const char* name;
  const char* moment;     // where the worker is held
  bool archivePresent;    // the archive lies in tmp_download before Install (else all parts but one do)
  size_t archiveFetches;  // in the whole install
};

void PrintTo(const PauseDuringAHashCase& c, std::ostream* os) { *os << c.name; }

class PauseDuringAHash : public Install, public ::testing::WithParamInterface<PauseDuringAHashCase> {};

TEST_P(PauseDuringAHash, MakesNoTransferAfterItAndContinueCompletes) {
  const PauseDuringAHashCase& c = GetParam();
  CopyFromPackage(folder, c.archivePresent);
  if (!c.archivePresent) {
    std::string name = Package().parts.front()["name"].asString();
    ASSERT_TRUE(DeleteFileW((folder + L"\\" + std::wstring(name.begin(), name.end())).c_str()));
  }
  Installer in;
  INSTALL_AND_PAUSE_AT(in, c.moment);
  Sleep(500);  // the pause's stop is raised: it found nothing to stop
  size_t paused = LogMark();
  in.Release(c.moment);
  Sleep(4000);  // the worker goes on from its hash
  std::vector<Fetch> after = Fetches(paused);
  EXPECT_TRUE(after.empty()) << after.size() << " request(s) after the pause, the first for " << after[0].path;
  EXPECT_TRUE(in.Visible(IDC_CONTINUE) && in.Enabled(IDC_CONTINUE)) << "the window is no longer paused";
  EXPECT_FALSE(in.Visible(IDC_PLAY) || in.Visible(IDC_PAUSE));
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));

  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  EXPECT_EQ(c.archiveFetches, FetchesOf(mark, "/" + Package().archiveUrl).size());
  EXPECT_EQ(0u, ErrorTypes().size()) << testing::PrintToString(ErrorTypes());
  std::vector<std::string> ids = EventIds();
  EXPECT_EQ(1, Count(ids, "DL_Pause"));
  EXPECT_EQ(1, Count(ids, "DL_Continue"));
}

INSTANTIATE_TEST_SUITE_P(
    Holds, PauseDuringAHash,
    ::testing::Values(PauseDuringAHashCase{"ArchiveLeftByAnEarlierRun", "archive-hashed", true, 0},
                      PauseDuringAHashCase{"PartsPresentButOne", "parts-hashed", false, 1}),
    [](const ::testing::TestParamInfo<PauseDuringAHashCase>& info) { return std::string(info.param.name); });

// 2d: a download worker started by Continue before the finish, still at its archive step when
// the part-list worker completes the installation: it must neither fetch the archive again nor
// remake the temporary folder, and nothing is reported after ready to play. The part-list worker
// is held with its parts verified, the Continue's worker before its archive step; they go on in
// that order.
TEST_F(Install, AWorkerStartedBeforeTheFinishDoesNothingAfterIt) {
  Installer in;
  in.Hold("parts-checked");
  START_INSTALL(in);
  auto traced = [&](const char* line) { return rvtest::ReadFileBytes(in.trace).find(line) != std::string::npos; };
  ASSERT_TRUE(WaitFor([&] { return in.Reached("parts-checked") == 1 && traced("download worker: ends"); }, 120000));
  ASSERT_EQ(1, in.Reached("archive-step"));
  in.Hold("archive-step");
  ASSERT_TRUE(in.Click(IDC_PAUSE));
  ASSERT_TRUE(in.WaitPaused(20000));
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ASSERT_TRUE(WaitFor([&] { return in.Reached("archive-step") == 2; }, 30000)) << "the Continue's worker";
  in.Release("parts-checked");
  ASSERT_TRUE(in.WaitReady(60000));
  in.Release("archive-step");
  ExpectInstalled(in);
  // The late worker has had its time: it would be fetching the archive into a new tmp_download.
  bool remade = WaitFor([&] { return Exists(folder + L"\\tmp_download"); }, 15000);
  EXPECT_FALSE(remade) << "tmp_download made again after the finish";
  EXPECT_TRUE(in.Visible(IDC_PLAY) && in.Enabled(IDC_PLAY));
  std::vector<Fetch> archive = FetchesOf(mark, "/" + Package().archiveUrl);
  EXPECT_EQ(1u, archive.size());
  EXPECT_EQ(Package().archiveSize, BodyBytes(archive));
  std::vector<std::string> ids = EventIds();
  int ready = IndexOf(ids, "DL_Ready2Play");
  ASSERT_GE(ready, 0);
  EXPECT_LT(IndexOf(ids, "DL_Error", ready), 0) << testing::PrintToString(ErrorTypes());
}

// 3
TEST_F(Install, AfterAKillDuringTheArchiveOnlyTheMissingBytesAreFetched) {
  {
    Installer first;
    START_SLOW_INSTALL(first);
    TerminateProcess(first.product.Process(), 9);
    ASSERT_EQ(9u, first.product.WaitExit(20000));
  }
  InstallAgainResuming();
}

// 5c: a fresh machine, where not even the maker's folder exists: the install folder two levels
// below a missing one. The folders are made at the click, so the status file holds the Install
// section at once and every report reads its own values (the defaults would say "0" as speed).
TEST_F(Install, AnInstallFolderBelowMissingFoldersHasItsStatusFileFromTheStart) {
  folder = folder.substr(0, folder.rfind(L'\\')) + L"\\Corvane\\Games\\Lumora 游戏";
  ASSERT_FALSE(Exists(folder.substr(0, folder.find(L"\\Games\\"))));
  Installer in;
  START_INSTALL(in);
  EXPECT_TRUE(Exists(folder + L"\\tmp_download\\downinfo.ini")) << "no status file after the click";
  EXPECT_FALSE(in.Status(folder, L"Install", L"Time").empty()) << "the Install section was not written";
  ExpectInstalled(in);
  EXPECT_EQ(0u, ErrorTypes().size()) << testing::PrintToString(ErrorTypes());
  std::vector<std::string> ids = EventIds();
  EXPECT_EQ(1, Count(ids, "DL_Install")) << testing::PrintToString(ids);
  for (const auto& e : Events()) {
    Json::Value body = BodyOf(e);
    const Json::Value& v = body["EventValue"];
    if (!v.isMember("averagespeed")) continue;  // the timing reports carry the time alone
    EXPECT_TRUE(std::regex_match(v["averagespeed"].asString(), std::regex("[0-9]+KB/S")))
        << body["EventID"].asString() << " carries the default speed " << v["averagespeed"].asString();
  }
}

// 9: files present before Install.
TEST_F(Install, EverythingPresentAndCorrectFetchesNothing) {
  CopyFromPackage(folder, true);
  Installer in;
  START_INSTALL(in);
  ExpectInstalled(in);
  EXPECT_EQ(0u, ErrorTypes().size());
  // Every file was present: the finish's last refresh passes the download milestones, whose
  // reports read the status file just before the finish removes it. Each carries the values of
  // the section (a milestone writes at least 1%), not the defaults of a missing file.
  ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Downloaded") >= 6; }, 20000));
  Sleep(1000);
  EXPECT_EQ(6, Count(EventIds(), "DL_Downloaded"));
  for (const auto& e : Events()) {
    Json::Value body = BodyOf(e);
    if (body["EventID"].asString() != "DL_Downloaded") continue;
    const Json::Value& v = body["EventValue"];
    EXPECT_EQ(Package().version, v["version"].asString());
    EXPECT_NE("0%", v["downloaded"].asString());
  }
  EXPECT_EQ(0, BodyBytes(FetchesOf(mark, "/" + Package().archiveUrl))) << "the archive was fetched";
  for (const auto& p : Package().parts)
    EXPECT_EQ(0, BodyBytes(FetchesOf(mark, "/" + p["url"].asString()))) << p["name"].asString();
}

TEST_F(Install, OnePresentPartWrongIsFetchedAgainAndNoOther) {
  CopyFromPackage(folder, false);
  const Json::Value& spoiled = Package().parts[1];
  std::string name = spoiled["name"].asString();
  std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end());
  std::string bytes = rvtest::ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(rvtest::WriteFileBytes(path, bytes));
  Installer in;
  START_INSTALL(in);
  ExpectInstalled(in);
  EXPECT_EQ(0u, ErrorTypes().size());
  EXPECT_EQ(Package().archiveSize, BodyBytes(FetchesOf(mark, "/" + Package().archiveUrl)));
  for (const auto& p : Package().parts) {
    long long expected = p["name"] == spoiled["name"] ? p["size"].asInt64() : 0;
    EXPECT_EQ(expected, BodyBytes(FetchesOf(mark, "/" + p["url"].asString()))) << p["name"].asString();
  }
}

// 10: an event service that takes every report and never answers. A report then ends by the
// socket client's receive time-out. Reports on threads of their own hold nothing up; the timing
// reports of the checks hold their hashing thread: the archive's holds the download worker before
// the extraction, the parts' hold their verification threads (all at once) in the part-list
// worker. So the install takes at most two time-outs longer than the same install with an
// answering service, measured first in the same run. Play awaits its report: it ends the installer one
// time-out later, the window answering meanwhile and taking no other command.
TEST_F(Install, AnEventServiceThatNeverAnswersDelaysNeitherTheInstallNorPlay) {
  const DWORD kReceiveTimeoutMs = 10000;  // SendHttpRequest's socket time-out
  const DWORD kWineMarginMs = 8000;
  DWORD answering = 0;
  {
    std::wstring silentFolder = folder;
    folder += L" answering";
    Installer in;
    START_INSTALL(in);
    DWORD clicked = GetTickCount();
    ASSERT_TRUE(in.WaitReady()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    answering = GetTickCount() - clicked;
    // Its finish done, the next install starts afresh.
    ASSERT_TRUE(WaitFor([&] { return !Exists(folder + L"\\tmp_download"); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Ready2Play") >= 1; }, 30000));
    folder = silentFolder;
  }
  // The finish's reports of the run just ended are in the record before it is cleared: the
  // silent run's record holds its own reports alone.
  EXPECT_TRUE(WaitEventsQuiet(1500));
  ClearSharedState();
  ClearEvents();
  SetEventMode("never");
  Installer in;
  START_INSTALL(in);
  DWORD clicked = GetTickCount();
  ASSERT_TRUE(in.WaitReady(answering + 2 * kReceiveTimeoutMs + 60000))
      << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
  DWORD silent = GetTickCount() - clicked;
  std::cout << "install: " << answering << " ms with an answering service, " << silent << " ms with a silent one\n";
  EXPECT_LE(silent, answering + 2 * kReceiveTimeoutMs + kWineMarginMs);
  ExpectInstalled(in);

  ASSERT_TRUE(in.Click(IDC_PLAY));
  DWORD played = GetTickCount();
  // Until the installer ends: the window answers within 1 s, and a second Play and Close
  // clicked meanwhile do nothing.
  size_t answers = 0;
  DWORD slowest = 0;
  bool clickedAgain = false;
  // Found by handle: a window that does not answer has no text to tell it by.
  auto popupShown = [&] {
    for (HWND h : in.product.Popups())
      if (h != in.main && h != GetParent(in.main) && h != GetWindow(in.main, GW_OWNER)) return true;
    return false;
  };
  while (GetTickCount() - played < 3 * kReceiveTimeoutMs) {
    if (in.product.WaitExit(0) != STILL_ACTIVE) break;
    DWORD asked = GetTickCount();
    DWORD_PTR result = 0;
    BOOL answered = SendMessageTimeoutW(in.main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
    DWORD took = GetTickCount() - asked;
    if (answered) {
      ++answers;
      slowest = std::max(slowest, took);
    } else if (in.product.WaitExit(0) == STILL_ACTIVE && IsWindow(in.main)) {
      // The report's wait lasts at least its time-out after the click; what follows it (the
      // updater's start on the UI thread, then the end) may keep the window busy for a moment
      // on a loaded machine.
      if (asked - played + 1000 <= kReceiveTimeoutMs)
        ADD_FAILURE() << "the window did not answer within 1 s, " << asked - played << " ms after Play";
      else
        std::cout << "the window did not answer within 1 s, " << asked - played << " ms after Play (after the report's wait)\n";
    }
    if (!clickedAgain && asked - played >= 2000) {
      clickedAgain = true;
      in.Click(IDC_PLAY);
      in.Click(IDC_CLOSE);
    }
    if (clickedAgain && popupShown()) {
      in.Screenshot("e2e_play_wait_popup");
      ADD_FAILURE() << "a click during Play's wait opened a pop-up (build/e2e_play_wait_popup.png)";
      break;
    }
    Sleep(200);
  }
  EXPECT_EQ(0u, in.product.WaitExit(10000)) << "the installer did not end";
  DWORD ended = GetTickCount() - played;
  std::cout << "Play: the installer ended " << ended << " ms after the click; the window answered " << answers
            << " times meanwhile, the slowest in " << slowest << " ms\n";
  EXPECT_TRUE(clickedAgain) << "the installer ended before the second clicks";
  // The report is awaited: the installer ends only after its time-out, and within its bound.
  EXPECT_GE(ended, kReceiveTimeoutMs - 1000);
  EXPECT_LE(ended, kReceiveTimeoutMs + kWineMarginMs);
  EXPECT_GE(answers, 5u);
  Sleep(500);
  EXPECT_EQ(1, Count(EventIds(), "DL_Play")) << testing::PrintToString(EventIds());
  EXPECT_EQ(0, Count(EventIds(), "DL_Quit"));
  // The updater writes its record a moment after the installer has ended.
  EXPECT_TRUE(WaitFor([&] { return !rvtest::ReadFileBytes(folder + L"\\launch_record.txt").empty(); }, 20000))
      << "the updater did not run";
}

// 11
TEST_F(Install, ADriveWithTooLittleSpaceOpensTheFolderDialog) {
  // A drive letter of the test's prefix on a file system that reports no free space.
  std::string prefix = Env("WINEPREFIX");
  ASSERT_FALSE(prefix.empty());
  ASSERT_EQ(0, uitest::RunNative("ln -sfn /proc '" + prefix + "/dosdevices/q:'"));
  Installer in;
  HWND dialog = ClickInstallForTheFolderDialog(in, L"q:\\Lumora");
  uitest::RunNative("rm -f '" + prefix + "/dosdevices/q:'");
  ASSERT_TRUE(dialog) << "no folder dialog";
  ExpectCancelledWithoutAStart(in, dialog);
}

// The drive filling up during the download: install_space_test.cpp (FillingDrive, ctest entry
// e2e_install_space).

// 12
TEST_F(Install, ASecondInstanceEndsAndCloseDuringTheDownloadEndsThenTheNextStartResumes) {
  {
    Installer first;
    START_SLOW_INSTALL(first);
    // A second instance while the first installs ends at once.
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + first.product.m_exe + L"\"";
    ASSERT_TRUE(CreateProcessW(first.product.m_exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                               first.product.m_dir.c_str(), &si, &pi));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(STILL_ACTIVE, first.product.WaitExit(0));
    // Close, confirmed: the process ends with code 0.
    ASSERT_TRUE(first.Click(IDC_CLOSE));
    HWND box = first.WaitPopup();
    ASSERT_TRUE(box);
    ASSERT_TRUE(Click(box, IDC_BOX_CONFIRM));
    EXPECT_EQ(0u, first.product.WaitExit(30000));
  }
  InstallAgainResuming();
}

}  // namespace
