// The whole installation, end to end: the test product installs the package from the test CDN
// under Wine as a person drives it, and each scenario checks what it leaves: the installed
// tree, the window, the uninstall list, the shortcuts, the registry, the reports received, the
// status file and what nginx served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>
#include <set>

#include "gui_driver.h"
#include "install_driver.h"
#include "resource.h"
#include "test_paths.h"

namespace {

using namespace e2e;
using apptest::WaitFor;

const std::wstring kNetworkError = L"网络错误";

std::wstring AmountText(double doneMB, double totalMB) {
  wchar_t text[128];
  swprintf(text, 128, L"下载量: %.1fMB/%.1fMB", doneMB, totalMB);
  return text;
}

double TotalMB() {
  long long bytes = Package().archiveSize;
  for (const auto& p : Package().parts) bytes += p["size"].asInt64();
  return bytes / 1048576.0;
}

Json::Value ValuesOf(const std::string& id) {
  for (const auto& e : apptest::Events())
    if (apptest::BodyOf(e)["EventID"].asString() == id) return apptest::BodyOf(e)["EventValue"];
  return Json::Value();
}

long long BodyBytes(const std::vector<Fetch>& fetches) {
  long long sum = 0;
  for (const Fetch& f : fetches) sum += f.bytes;
  return sum;
}

// The first byte a ranged request asked for; -1 without a range.
long long RangeStart(const Fetch& f) {
  std::smatch m;
  if (!std::regex_search(f.range, m, std::regex("bytes=(\\d+)-"))) return -1;
  return std::stoll(m[1]);
}

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Install : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::SetEventMode("normal");
    ASSERT_EQ(0, Cdn("restore")) << "the CDN is not reachable";
    ASSERT_FALSE(Package().installed.empty()) << "no package";
    ClearSharedState();
    apptest::ClearEvents();
    folder = NewInstallFolder();
    mark = LogMark();
  }
  void TearDown() override {
    apptest::SetEventMode("normal");
    Cdn("restore");
  }

  // The DL_Error reports' errortypes, each error its own code (those reported together arrive
  // in either order).
  void ExpectErrorTypes(const std::vector<std::string>& expected) {
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, ErrorTypes()) << "errortypes, sorted";
  }

  // Starts the product, types the folder and clicks Install, as a person would.
  void StartInstall(Installer& in, const char* setupShot = nullptr) {
    ASSERT_TRUE(in.Start()) << "the product did not show its window";
    ASSERT_TRUE(apptest::WaitEvents(1)) << "no start report";
    in.SetFolder(folder);
    ASSERT_EQ(folder, in.Text(IDC_INSTALL_PATH));
    if (setupShot) in.Screenshot(setupShot);
    ClickInstall(in);
  }
  void ClickInstall(Installer& in) {
    size_t reports = apptest::Events().size();
    ASSERT_TRUE(in.Click(IDC_INSTALL));
    ASSERT_TRUE(WaitFor([&] {
      return !in.Visible(IDC_INSTALL) || !in.product.Popups().empty() || apptest::Events().size() > reports;
    }, 20000)) << "Install left the set-up view unchanged and reported nothing";
  }

  // Ready to play: the window, the tree, the uninstall list, the shortcuts, the registry.
  void ExpectInstalled(Installer& in) {
    ASSERT_TRUE(in.WaitReady()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    EXPECT_TRUE(in.Visible(IDC_PLAY));
    for (int id : {IDC_INSTALL, IDC_PAUSE, IDC_CONTINUE, IDC_DOWNLOAD_BAR, IDC_AMOUNT, IDC_SPEED, IDC_TIME_LEFT})
      EXPECT_FALSE(in.Visible(id)) << id;
    // The spinner and its text go with the finish (a moment's grace for a last timer tick).
    if (!WaitFor([&] { return !in.Visible(IDC_SPINNER) && !in.Visible(IDC_VERIFY_LABEL); }, 3000)) {
      in.Screenshot("e2e_ready_spinner");
      ADD_FAILURE() << "the spinner and " << testing::PrintToString(in.Text(IDC_VERIFY_LABEL))
                    << " stay shown when ready to play (build/e2e_ready_spinner.png)";
    }
    EXPECT_EQ(AmountText(TotalMB(), TotalMB()), in.Text(IDC_AMOUNT)) << "the hidden amount label's last text";
    // The reports of the finish have read the status file when the temporary folder goes.
    ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Ready2Play") >= 1; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return !FileThere(folder + L"\\tmp_download"); }, 30000));
    ExpectInstalledTree(folder);
    ExpectUninstallList(folder);
    ExpectShortcuts(folder);
    ExpectRegistry(folder);
    ExpectSignedReports();
    std::vector<std::string> ids = EventIds();
    // Reports go out on threads of their own: those started together may arrive in either order.
    int install = IndexOf(ids, "DL_Install");
    EXPECT_EQ(0, IndexOf(ids, "DL_LaunchDLer"));
    EXPECT_GT(install, 0) << testing::PrintToString(ids);
    EXPECT_GT(IndexOf(ids, "DL_Md5Check", install), install) << testing::PrintToString(ids);
    EXPECT_GT(IndexOf(ids, "DL_Ready2Play", install), install) << testing::PrintToString(ids);
    EXPECT_EQ(1, Count(ids, "DL_Md5Check"));
    EXPECT_EQ(1, Count(ids, "DL_Ready2Play"));
    for (const char* id : {"DL_Md5Check", "DL_Ready2Play"}) {
      Json::Value v = ValuesOf(id);
      EXPECT_EQ(Package().version, v["version"].asString()) << id;
      EXPECT_EQ("100%", v["downloaded"].asString()) << id;
      EXPECT_EQ("100%", v["Lumoraextracted"].asString()) << id;
    }
  }

  // No fetch reached the other source's endpoints, and each fetched file came in whole once
  // (nothing present before, nothing fetched twice).
  void ExpectFetchedOnceFrom(const std::string& source) {
    std::vector<Fetch> archive = FetchesOf(mark, "/" + Package().archiveUrl);
    ASSERT_EQ(1u, archive.size());
    EXPECT_EQ(source, archive[0].endpoint);
    EXPECT_EQ(200, archive[0].status);
    EXPECT_EQ(Package().archiveSize, archive[0].bytes);
    for (const auto& p : Package().parts) {
      std::vector<Fetch> got = FetchesOf(mark, "/" + p["url"].asString());
      ASSERT_EQ(1u, got.size()) << p["name"].asString();
      EXPECT_EQ(source, got[0].endpoint) << p["name"].asString();
      EXPECT_EQ(p["size"].asInt64(), got[0].bytes) << p["name"].asString();
    }
  }

  // The main source slowed down, Install, and the archive partly in: the moment to pause,
  // close or kill.
  void StartSlowInstall(Installer& in) {
    ASSERT_EQ(0, Cdn("throttle main 100k"));
    mark = LogMark();
    StartInstall(in);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(in.WaitDownloading());
    ASSERT_TRUE(WaitFor([&] { return in.DoneMB() >= 0.3; }, 60000)) << testing::PrintToString(in.Text(IDC_AMOUNT));
  }

  // A new run of the product installs into the folder an earlier run left mid-archive: the
  // archive is asked for from where the earlier copy ends, and only the rest comes.
  void InstallAgainResuming() {
    ASSERT_EQ(0, Cdn("throttle main"));
    // nginx writes the earlier run's line once it has seen that connection go.
    ASSERT_TRUE(WaitFor([&] { return !FetchesOf(mark, "/" + Package().archiveUrl).empty(); }, 30000))
        << "no line of the earlier run's archive transfer";
    long long received = BodyBytes(FetchesOf(mark, "/" + Package().archiveUrl));
    ASSERT_LT(received, Package().archiveSize) << "the earlier run had the archive whole";
    size_t second = LogMark();
    apptest::ClearEvents();
    Installer next;
    StartInstall(next);
    if (HasFatalFailure()) return;
    ExpectInstalled(next);
    std::vector<Fetch> archive = FetchesOf(second, "/" + Package().archiveUrl);
    ASSERT_FALSE(archive.empty());
    long long start = RangeStart(archive[0]);
    EXPECT_GT(start, 0) << "the archive was fetched whole again";
    EXPECT_LE(start, received);
    EXPECT_EQ(Package().archiveSize - start, BodyBytes(archive)) << "only the missing bytes";
  }

  std::wstring folder;
  size_t mark = 0;
};

#define START_INSTALL(in, ...)     \
  StartInstall(in, ##__VA_ARGS__); \
  if (HasFatalFailure()) return

#define START_SLOW_INSTALL(in) \
  StartSlowInstall(in);        \
  if (HasFatalFailure()) return

// 1
TEST_F(Install, CleanInstallFromTheMainSourceThenPlayStartsTheUpdater) {
  for (const char* shot : {"setup", "downloading", "extracting", "ready"})
    DeleteFileW(rvtest::WinPath(Env("RV_BUILD_DIR") + "/e2e_" + shot + ".png").c_str());
  ASSERT_EQ(0, Cdn("throttle main 6m"));  // the download lasts some seconds: the view can be seen
  mark = LogMark();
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
  ExpectFetchedOnceFrom("main");
  std::vector<std::string> ids = EventIds();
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
  int n = MultiByteToWideChar(CP_UTF8, 0, record.data(), static_cast<int>(record.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, record.data(), static_cast<int>(record.size()), &wide[0], n);
  EXPECT_EQ(0u, wide.find(folder)) << "its current folder: " << record;
  EXPECT_NE(std::wstring::npos, wide.find(L"autoUpdate.exe")) << record;
  ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Play") == 1; }, 10000));
  EXPECT_GT(IndexOf(EventIds(), "DL_Play"), IndexOf(EventIds(), "DL_Ready2Play"));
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
void CopyFromPackage(const std::wstring& folder, bool archiveToo);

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
  bool undone = WaitFor([&] { return FileThere(folder + L"\\tmp_download") || !in.Visible(IDC_PLAY); }, 10000);
  EXPECT_FALSE(undone) << "tmp_download there: " << FileThere(folder + L"\\tmp_download")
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

// 4
TEST_F(Install, AnArchiveWithTheWrongHashRestartsUntilTheLimitThenContinueCompletes) {
  ASSERT_EQ(0, Cdn("corrupt main " + Package().archiveUrl));
  Installer in;
  START_INSTALL(in);
  ASSERT_TRUE(WaitFor([&] { return in.Visible(IDC_CONTINUE) && in.Text(IDC_STATUS) == kNetworkError; }, 240000))
      << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
  Sleep(2000);  // nothing more starts
  EXPECT_EQ(kNetworkError, in.Text(IDC_STATUS));
  EXPECT_EQ(L"速度: 0.00 KB/S", in.Text(IDC_SPEED));
  EXPECT_FALSE(in.Visible(IDC_PAUSE));
  EXPECT_TRUE(in.Enabled(IDC_CONTINUE));
  EXPECT_EQ(std::vector<std::string>(6, "33"), WaitErrorTypes(6)) << "one per attempt: the first and five restarts";
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
  EXPECT_EQ(0, Count(EventIds(), "DL_Md5Check"));
  EXPECT_FALSE(FileThere(folder + L"\\tmp_download\\lumora.7z")) << "the bad archive is deleted";
  std::vector<Fetch> archive = FetchesOf(mark, "/" + Package().archiveUrl);
  EXPECT_EQ(6u, archive.size());
  for (const Fetch& f : archive) EXPECT_EQ("main", f.endpoint) << "a hash failure restarts from the main source";

  ASSERT_EQ(0, Cdn("restore main"));
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  EXPECT_EQ(6u, ErrorTypes().size());
}

// 5
TEST_F(Install, AnArchiveBrokenInsideIsDeletedAndFetchedAgain) {
  ASSERT_EQ(0, Cdn("relist main lumora.7z truncated"));
  Installer in;
  START_INSTALL(in);
  ASSERT_TRUE(WaitFor([&] { return ErrorTypes().size() >= 1; }, 120000));
  EXPECT_EQ("41", ErrorTypes()[0]);
  // The attempts go on until the restart limit; each fetches the archive again.
  ASSERT_TRUE(WaitFor([&] { return in.Visible(IDC_CONTINUE) && in.Text(IDC_STATUS) == kNetworkError; }, 240000))
      << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
  EXPECT_EQ(std::vector<std::string>(6, "41"), WaitErrorTypes(6));
  EXPECT_EQ(6u, FetchesOf(mark, "/" + Package().archiveUrl).size());
  EXPECT_FALSE(FileThere(folder + L"\\tmp_download\\lumora.7z"));
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
}

// 5a: a temporary copy of another version's part list, left by a run killed while it fetched
// the list: the new run fetches the list whole instead of resuming it (a spliced list would
// fail the archive's check on every attempt).
TEST_F(Install, AnotherListsTemporaryCopyIsNotResumed) {
  std::string served = rvtest::ReadFileBytes(ServedPath(Package().version + "/checkdownloadlist.dat"));
  ASSERT_GT(served.size(), 100u);
  // The same first 100 bytes but for the archive's hash: "lumora.7z[info][size][hash][folder]".
  std::string other = served.substr(0, 100);
  size_t hash = std::string::npos;
  for (int i = 0; i < 3; ++i) hash = other.find('[', hash + 1);
  ASSERT_NE(std::string::npos, hash);
  ASSERT_EQ(']', other.at(hash + 9)) << other;
  for (size_t i = hash + 1; i <= hash + 8; ++i) other[i] = other[i] == '0' ? '1' : '0';
  ASSERT_NE(served.substr(0, 100), other);
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\tmp_download").c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(folder + L"\\tmp_download\\checkdownloadlist.dat.kv!", other));
  Installer in;
  START_INSTALL(in);
  ExpectInstalled(in);
  EXPECT_EQ(0u, ErrorTypes().size()) << testing::PrintToString(ErrorTypes());
  std::vector<Fetch> list = FetchesOf(mark, "/checkdownloadlist.dat");
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("", list[0].range) << "the other list's copy was resumed";
  EXPECT_EQ(200, list[0].status);
  EXPECT_EQ(static_cast<long long>(served.size()), list[0].bytes);
  EXPECT_EQ(1u, FetchesOf(mark, "/" + Package().archiveUrl).size());
}

// 5b: a file of the package held open without sharing by another program (the game of an
// earlier install, a scanner): the extraction fails by no fault of the archive, which passed
// its check and stays. The attempt pauses with "41" and fetches nothing more; once the file is
// released, Continue extracts the kept archive without fetching it.
TEST_F(Install, ATargetHeldOpenKeepsTheArchiveAndContinueExtractsIt) {
  const std::wstring held = folder + L"\\autoUpdate.exe";
  ASSERT_TRUE(std::any_of(Package().installed.begin(), Package().installed.end(),
                          [](const PackageFile& f) { return f.rel == L"autoUpdate.exe"; }));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(held, "an earlier install's copy, in use"));
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  struct Release {
    HANDLE& h;
    ~Release() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
  } release{h};
  Installer in;
  START_INSTALL(in);
  EXPECT_EQ((std::vector<std::string>{"41"}), WaitErrorTypes(1, 120000));
  ASSERT_TRUE(in.WaitPaused(20000));
  Sleep(3000);  // no restart follows
  EXPECT_TRUE(in.Visible(IDC_CONTINUE));
  EXPECT_TRUE(in.Enabled(IDC_CONTINUE));
  EXPECT_FALSE(in.Visible(IDC_PAUSE));
  EXPECT_EQ((std::vector<std::string>{"41"}), ErrorTypes());
  EXPECT_EQ(1u, FetchesOf(mark, "/" + Package().archiveUrl).size()) << "the archive was fetched again";
  EXPECT_EQ(Package().archiveSize, static_cast<long long>(rvtest::ReadFileBytes(folder + L"\\tmp_download\\lumora.7z").size()))
      << "the checked archive is gone";
  EXPECT_EQ("41", [&] {
    std::wstring t = in.Status(folder, L"Error", L"ErrorType");
    return std::string(t.begin(), t.end());
  }()) << "the status file's Error section";
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));

  CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
  size_t again = LogMark();
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  EXPECT_EQ(0, BodyBytes(FetchesOf(again, "/" + Package().archiveUrl))) << "the archive was fetched again";
  EXPECT_EQ((std::vector<std::string>{"41"}), ErrorTypes());
}

// 5c: a fresh machine, where not even the maker's folder exists: the install folder two levels
// below a missing one. The folders are made at the click, so the status file holds the Install
// section at once and every report reads its own values (the defaults would say "0" as speed).
TEST_F(Install, AnInstallFolderBelowMissingFoldersHasItsStatusFileFromTheStart) {
  folder = folder.substr(0, folder.rfind(L'\\')) + L"\\Corvane\\Games\\Lumora 游戏";
  ASSERT_FALSE(FileThere(folder.substr(0, folder.find(L"\\Games\\"))));
  Installer in;
  START_INSTALL(in);
  EXPECT_TRUE(FileThere(folder + L"\\tmp_download\\downinfo.ini")) << "no status file after the click";
  EXPECT_FALSE(in.Status(folder, L"Install", L"Time").empty()) << "the Install section was not written";
  ExpectInstalled(in);
  EXPECT_EQ(0u, ErrorTypes().size()) << testing::PrintToString(ErrorTypes());
  std::vector<std::string> ids = EventIds();
  EXPECT_EQ(1, Count(ids, "DL_Install")) << testing::PrintToString(ids);
  for (const auto& e : apptest::Events()) {
    Json::Value body = apptest::BodyOf(e);
    const Json::Value& v = body["EventValue"];
    if (!v.isMember("averagespeed")) continue;  // the timing reports carry the time alone
    EXPECT_TRUE(std::regex_match(v["averagespeed"].asString(), std::regex("[0-9]+KB/S")))
        << body["EventID"].asString() << " carries the default speed " << v["averagespeed"].asString();
  }
}

// 6: a part that fails its check after the transfer. Two parts are served spoiled (same size,
// other bytes): the first of them in list order is of the kind under test, a later one of the
// other kind. Each attempt reports the first one only, deletes it alone and restarts from the
// main source, up to the limit.
struct PartCase {
  const char* name;
  const char* first;   // the spoiled part reported: its name begins with this
  const char* later;   // the other spoiled part, later in the list
  std::vector<std::string> errors;  // of one attempt
};

class PartCheck : public Install, public ::testing::WithParamInterface<PartCase> {};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

const Json::Value* FirstPart(const char* prefix, size_t from, size_t* index) {
  const auto& parts = Package().parts;
  for (size_t i = from; i < parts.size(); ++i)
    if (parts[i]["name"].asString().rfind(prefix, 0) == 0) {
      *index = i;
      return &parts[i];
    }
  return nullptr;
}

std::wstring InstalledPart(const std::wstring& folder, const Json::Value& part) {
  std::string name = part["name"].asString();
  return folder + L"\\" + std::wstring(name.begin(), name.end());
}

TEST_P(PartCheck, FailsItsCheckIsDeletedAloneAndFetchedAgainFromTheMainSource) {
  const PartCase& c = GetParam();
  size_t at = 0, laterAt = 0;
  const Json::Value* first = FirstPart(c.first, 0, &at);
  ASSERT_TRUE(first);
  const Json::Value* later = FirstPart(c.later, at + 1, &laterAt);
  ASSERT_TRUE(later);
  for (const Json::Value* p : {first, later})
    for (const char* source : {"main", "fallback"})
      ASSERT_EQ(0, Cdn(std::string("corrupt ") + source + " " + (*p)["url"].asString()));
  Installer in;
  START_INSTALL(in);
  ASSERT_TRUE(WaitFor([&] { return in.Visible(IDC_CONTINUE) && in.Text(IDC_STATUS) == kNetworkError; }, 240000))
      << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), c.errors.begin(), c.errors.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, WaitErrorTypes(expected.size()));
  EXPECT_FALSE(FileThere(InstalledPart(folder, *first))) << "the failing part is deleted";
  EXPECT_TRUE(FileThere(InstalledPart(folder, *later))) << "only the first failing part is deleted";
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
  for (const Fetch& f : Fetches(mark)) EXPECT_TRUE(f.endpoint == "main" || f.endpoint == "main_http") << f.path;

  ASSERT_EQ(0, Cdn("restore"));
  size_t resumed = LogMark();
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  EXPECT_EQ(expected, ErrorTypes()) << "the next attempt completes";
  for (const Json::Value* p : {first, later}) {
    std::vector<Fetch> got = FetchesOf(resumed, "/" + (*p)["url"].asString());
    ASSERT_EQ(1u, got.size()) << (*p)["name"].asString();
    EXPECT_EQ("main", got[0].endpoint);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Install, PartCheck,
    ::testing::Values(PartCase{"DataPart", "data", "c3", {"34", "36"}},
                      PartCase{"C3Part", "c3", "data", {"35", "37"}}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// 7
TEST_F(Install, TheMainSourceRefusingConnectionsFallsBackToTheOtherSource) {
  ASSERT_EQ(0, Cdn("stop main main_http"));
  Installer in;
  START_INSTALL(in);
  ExpectInstalled(in);
  ExpectErrorTypes({"11", "11", "23"});  // the version's main bases, then the archive transfer
  std::vector<std::string> ids = EventIds();
  EXPECT_GT(IndexOf(ids, "DL_Pause"), IndexOf(ids, "DL_Install"));
  for (const Fetch& f : Fetches(mark)) EXPECT_TRUE(f.endpoint == "fallback" || f.endpoint == "fallback_http") << f.path;
  std::vector<Fetch> archive = FetchesOf(mark, "/" + Package().archiveUrl);
  ASSERT_EQ(1u, archive.size());
  EXPECT_EQ("fallback", archive[0].endpoint);
  for (const auto& p : Package().parts) {
    std::vector<Fetch> got = FetchesOf(mark, "/" + p["url"].asString());
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("fallback", got[0].endpoint);
  }
}

// 8: the pre-check's failures, each with what the CDN lacks.
struct PreCheckCase {
  const char* name;
  std::vector<std::string> removed;  // "SOURCE REL"
  std::vector<std::string> errors;
  bool completes;
};

class PreCheck : public Install, public ::testing::WithParamInterface<PreCheckCase> {};

void PrintTo(const PreCheckCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PreCheck, ReportsAndGoesOnOrOffersInstallAgain) {
  const PreCheckCase& c = GetParam();
  for (const std::string& r : c.removed) ASSERT_EQ(0, Cdn("remove " + r));
  Installer in;
  START_INSTALL(in);
  if (c.completes) {
    ExpectInstalled(in);
    EXPECT_EQ("fallback_http", FetchesOf(mark, "/version.dat").back().endpoint);
  } else {
    ASSERT_TRUE(in.WaitInstallOffered()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    EXPECT_TRUE(in.Enabled(IDC_INSTALL));
    for (int id : {IDC_PAUSE, IDC_CONTINUE, IDC_PLAY, IDC_SPINNER, IDC_VERIFY_LABEL}) EXPECT_FALSE(in.Visible(id)) << id;
    WaitErrorTypes(c.errors.size());
    Sleep(1000);  // and no restart follows
    EXPECT_EQ(0u, FetchesOf(mark, "/" + Package().archiveUrl).size());
    EXPECT_EQ(0, Count(EventIds(), "DL_Pause"));
    EXPECT_EQ(c.errors.back(), [&] {
      std::wstring t = in.Status(folder, L"Error", L"ErrorType");
      return std::string(t.begin(), t.end());
    }()) << "the status file's Error section";
  }
  ExpectErrorTypes(c.errors);
  ExpectSignedReports();
}

INSTANTIATE_TEST_SUITE_P(
    Install, PreCheck,
    ::testing::Values(
        PreCheckCase{"VersionOnlyOnTheFallbackPlainBase", {"main version.dat"}, {"11"}, true},
        PreCheckCase{"NoVersionAnywhere", {"main version.dat", "fallback version.dat"}, {"11", "12", "24"}, false},
        PreCheckCase{"NoPartListOnEitherSource",
                     {"main 2301/checkdownloadlist.dat", "fallback 2301/checkdownloadlist.dat"}, {"25"}, false}),
    [](const ::testing::TestParamInfo<PreCheckCase>& info) { return std::string(info.param.name); });

// 9: files present before Install.
void CopyFromPackage(const std::wstring& folder, bool archiveToo) {
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\tmp_download").c_str(), nullptr);
  for (const auto& p : Package().parts) {
    std::string name = p["name"].asString();
    CopyFileW(ServedPath(p["url"].asString()).c_str(), (folder + L"\\" + std::wstring(name.begin(), name.end())).c_str(), FALSE);
  }
  if (archiveToo)
    CopyFileW(ServedPath(Package().archiveUrl).c_str(), (folder + L"\\tmp_download\\lumora.7z").c_str(), FALSE);
}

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
  for (const auto& e : apptest::Events()) {
    Json::Value body = apptest::BodyOf(e);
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
    ASSERT_TRUE(WaitFor([&] { return !FileThere(folder + L"\\tmp_download"); }, 30000));
    folder = silentFolder;
  }
  ClearSharedState();
  apptest::ClearEvents();
  apptest::SetEventMode("never");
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
      ADD_FAILURE() << "the window did not answer within 1 s, " << asked - played << " ms after Play";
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
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(apptest::WaitEvents(1));
  in.SetFolder(L"q:\\Lumora");
  ASSERT_TRUE(in.Click(IDC_INSTALL));
  HWND dialog = in.WaitPopup(20000);
  uitest::RunNative("rm -f '" + prefix + "/dosdevices/q:'");
  ASSERT_TRUE(dialog) << "no folder dialog";
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return in.product.Popups().empty(); }));
  EXPECT_TRUE(in.Visible(IDC_INSTALL));
  EXPECT_FALSE(in.Visible(IDC_PAUSE));
  Sleep(1000);
  EXPECT_EQ((std::vector<std::string>{"DL_LaunchDLer"}), EventIds()) << "no start, no report";
  EXPECT_EQ(0u, Fetches(mark).size());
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
    ASSERT_TRUE(apptest::Click(box, IDC_BOX_CONFIRM));
    EXPECT_EQ(0u, first.product.WaitExit(30000));
  }
  InstallAgainResuming();
}

}  // namespace
