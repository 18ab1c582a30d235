// The whole-install scenarios' fixture (see install_fixture.h).
#include "install_fixture.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "resource.h"
#include "test_paths.h"

namespace e2e {

const std::wstring kNetworkError = L"网络错误";

// Formats both amounts with one decimal into a 128-character buffer, so 0.3 of 12 MB reads "下载量:
// 0.3MB/12.0MB"; the finished label must therefore show the trailing ".0" of whole numbers.
std::wstring AmountText(double doneMB, double totalMB) {
  wchar_t text[128];
  swprintf(text, 128, L"下载量: %.1fMB/%.1fMB", doneMB, totalMB);
  return text;
}

// Adds the archive's size to every part's "size" and divides by 1048576, so 3145728 bytes in all
// give 3.0; the amount label is checked against this figure.
double TotalMB() {
  long long bytes = Package().archiveSize;
  for (const auto& p : Package().parts) bytes += p["size"].asInt64();
  return bytes / 1048576.0;
}

// Only the first matching report counts; a null Json::Value comes back when no report has this
// EventID.
Json::Value ValuesOf(const std::string& id) {
  for (const auto& e : Events())
    if (BodyOf(e)["EventID"].asString() == id) return BodyOf(e)["EventValue"];
  return Json::Value();
}

// An interrupted transfer can be logged as several fetches: lines of 400 and 600 bytes add up to
// 1000.
long long BodyBytes(const std::vector<Fetch>& fetches) {
  long long sum = 0;
  for (const Fetch& f : fetches) sum += f.bytes;
  return sum;
}

// "bytes=5000-" gives 5000. A fetch without a Range header gives -1, and "bytes=0-" gives 0, so
// both count as a whole refetch where a start above zero is expected.
long long RangeStart(const Fetch& f) {
  std::smatch m;
  if (!std::regex_search(f.range, m, std::regex("bytes=(\\d+)-"))) return -1;
  return std::stoll(m[1]);
}

// Failures to create the folders are ignored, so an existing folder is fine. Parts land in the
// folder root under their manifest name and the archive in tmp_download as lumora.7z; existing
// copies are overwritten.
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

// The checks run in this order and the first difference is returned, so a window with several
// differences reports only Continue's.
std::string UnlikePaused(const Installer& in) {
  if (!in.Visible(IDC_CONTINUE) || !in.Enabled(IDC_CONTINUE)) return "Continue is not offered";
  if (in.Visible(IDC_PAUSE)) return "Pause is shown";
  if (in.Visible(IDC_INSTALL)) return "Install is shown";
  if (in.Visible(IDC_PLAY)) return "Play is shown";
  if (!in.product.Popups().empty()) return "a pop-up is shown";
  return std::string();
}

// Counts every "<worker>: ends" in the whole trace, resuming each search one character past the
// last hit, so ends from earlier in the same run are counted too.
int WorkerEnds(const Installer& in, const std::string& worker) {
  std::string trace = rvtest::ReadFileBytes(in.trace), line = worker + ": ends";
  int n = 0;
  for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
  return n;
}

// The CDN is restored before anything is asserted, and the log mark comes last, so Fetches(mark)
// holds only this test's requests.
void Install::SetUp() {
  SetEventMode("normal");
  ASSERT_EQ(0, Cdn("restore")) << "the CDN is not reachable";
  ASSERT_FALSE(Package().installed.empty()) << "no package";
  ClearSharedState();
  // A report the last test's product sent just before it was ended is recorded before the
  // record is cleared, not in this test's.
  WaitEventsQuiet(500, 5000);
  ClearEvents();
  folder = NewInstallFolder();
  mark = LogMark();
}

// Repeats SetUp's clearing for the next row but keeps the CDN mode and uses the folder it is given
// instead of a new one.
void Install::StartRow(const std::wstring& installFolder) {
  ClearSharedState();
  WaitEventsQuiet(500, 5000);
  ClearEvents();
  mark = LogMark();
  folder = installFolder;
}

// Runs even after a failed ASSERT, so a throttled or broken CDN never carries over into the next
// test; the result is not checked.
void Install::TearDown() {
  SetEventMode("normal");
  Cdn("restore");
}

// Sorting lets a caller list the codes in any order; the match holds only if ErrorTypes() returns
// its codes sorted the same way.
void Install::ExpectErrorTypes(const std::vector<std::string>& expected) {
  std::vector<std::string> want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, ErrorTypes()) << "errortypes, sorted";
}

// The start report is awaited before the folder is typed. A failed ASSERT here returns only from
// this helper, which is why callers use the macros that check HasFatalFailure().
void Install::StartInstall(Installer& in, const char* setupShot) {
  ASSERT_TRUE(in.Start()) << "the product did not show its window";
  ASSERT_TRUE(WaitEvents(1)) << "no start report";
  in.SetFolder(folder);
  ASSERT_EQ(folder, in.Text(IDC_INSTALL_PATH));
  if (setupShot) in.Screenshot(setupShot);
  ClickInstall(in);
}

// The report count is taken before the click, and any of three outcomes within 20 s counts as a
// reaction: the set-up view gone, a pop-up, or a new report.
void Install::ClickInstall(Installer& in) {
  size_t reports = Events().size();
  ASSERT_TRUE(in.Click(IDC_INSTALL));
  ASSERT_TRUE(WaitFor([&] {
    return !in.Visible(IDC_INSTALL) || !in.product.Popups().empty() || Events().size() > reports;
  }, 20000)) << "Install left the set-up view unchanged and reported nothing";
}

// Only a failed start adds a failure here; a failed click or a missing dialog just gives null for
// the caller to assert on.
HWND Install::ClickInstallForTheFolderDialog(Installer& in, const std::wstring& text) {
  if (!in.Start() || !WaitEvents(1)) {
    ADD_FAILURE() << "the product did not start";
    return nullptr;
  }
  in.SetFolder(text);
  if (!in.Click(IDC_INSTALL)) return nullptr;
  return in.WaitPopup(20000);
}

// After the dialog closes, the one-second pause lets any late report or fetch arrive before the
// checks that only the launch report exists and nothing was fetched.
void Install::ExpectCancelledWithoutAStart(Installer& in, HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return in.product.Popups().empty(); }));
  EXPECT_TRUE(in.Visible(IDC_INSTALL));
  EXPECT_FALSE(in.Visible(IDC_PAUSE));
  Sleep(1000);
  EXPECT_EQ((std::vector<std::string>{"DL_LaunchDLer"}), EventIds()) << "no start, no report";
  EXPECT_EQ(0u, Fetches(mark).size());
}

void Install::ExpectInstalled(Installer& in) {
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
  // The label is hidden when ready, yet its last text must still read total of total.
  EXPECT_EQ(AmountText(TotalMB(), TotalMB()), in.Text(IDC_AMOUNT)) << "the hidden amount label's last text";
  // The reports of the finish have read the status file when the temporary folder goes.
  ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Ready2Play") >= 1; }, 30000));
  ASSERT_TRUE(WaitFor([&] { return !Exists(folder + L"\\tmp_download"); }, 30000));
  ExpectInstalledTree(folder);
  ExpectUninstallList(folder);
  ExpectShortcuts(folder);
  ExpectRegistry(folder);
  ExpectSignedReports();
  std::vector<std::string> ids = EventIds();
  // Reports go out on threads of their own: those started together may arrive in either order.
  int install = IndexOf(ids, "DL_Install");
  // DL_Md5Check and DL_Ready2Play are searched only from DL_Install's index, so they must follow
  // it but may come in either order.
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

// Exactly one archive fetch, answered 200 with the full size, and each part fetched exactly once
// from the same endpoint.
void Install::ExpectFetchedOnceFrom(const std::string& source) {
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

// The hold is set before the start so the worker cannot pass the moment first; waiting for exactly
// one arrival means Pause meets a single held worker.
void Install::InstallAndPauseAt(Installer& in, const char* moment) {
  in.Hold(moment);
  StartInstall(in);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return in.Reached(moment) == 1; }, 120000)) << "the worker never reached " << moment;
  ASSERT_TRUE(in.Click(IDC_PAUSE));
  ASSERT_TRUE(in.WaitPaused(20000));
}

void Install::StartSlowInstall(Installer& in) {
  // The mark is taken again after throttling, so only the slowed run's fetches are counted.
  ASSERT_EQ(0, Cdn("throttle main 100k"));
  mark = LogMark();
  StartInstall(in);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(in.WaitDownloading());
  ASSERT_TRUE(WaitFor([&] { return in.DoneMB() >= 0.3; }, 60000)) << testing::PrintToString(in.Text(IDC_AMOUNT));
}

// With an archive of 10,000,000 bytes, 4,000,000 received earlier and a resume at 3,900,000, the
// new run must bring exactly 6,100,000 bytes.
void Install::InstallAgainResuming() {
  ASSERT_EQ(0, Cdn("throttle main"));
  // nginx writes the earlier run's line once it has seen that connection go.
  ASSERT_TRUE(WaitFor([&] { return !FetchesOf(mark, "/" + Package().archiveUrl).empty(); }, 30000))
      << "no line of the earlier run's archive transfer";
  long long received = BodyBytes(FetchesOf(mark, "/" + Package().archiveUrl));
  ASSERT_LT(received, Package().archiveSize) << "the earlier run had the archive whole";
  // A second mark separates the new run's fetches from the earlier run's.
  size_t second = LogMark();
  ClearEvents();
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

}  // namespace e2e
