// The whole installation, end to end, when something goes wrong on the CDN's side or on the
// disk: an archive with the wrong hash or broken inside, another version's temporary part list,
// a target held open, spoiled parts, the main source refusing connections, the pre-check's
// failures. Each scenario checks the reports, the window, what nginx served and, once the fault
// is gone, the finished install.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "install_fixture.h"
#include "resource.h"
#include "test_paths.h"

namespace {

using namespace e2e;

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
  EXPECT_FALSE(in.Visible(IDC_PLAY)) << "ready to play with the bad archive";
  EXPECT_TRUE(in.Enabled(IDC_CONTINUE));
  EXPECT_EQ(std::vector<std::string>(6, "33"), WaitErrorTypes(6)) << "one per attempt: the first and five restarts";
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
  EXPECT_EQ(0, Count(EventIds(), "DL_Md5Check"));
  EXPECT_FALSE(Exists(folder + L"\\tmp_download\\lumora.7z")) << "the bad archive is deleted";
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
  EXPECT_FALSE(Exists(folder + L"\\tmp_download\\lumora.7z"));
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
  EXPECT_FALSE(Exists(InstalledPart(folder, *first))) << "the failing part is deleted";
  EXPECT_TRUE(Exists(InstalledPart(folder, *later))) << "only the first failing part is deleted";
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

// 6b: Pause, then a failure of the paused attempt at step X. The worker is held
// (RV_WORKFLOW_HOLD) where its step is about to fail, or its failure about to go to the window,
// until the window is paused; then it goes on. The failure changes on disk only what its cause
// says; no report, no second pause, no request after the Pause, the window paused throughout.
// Continue then decides as always and installs: from the fallback, or the archive put right.
struct PauseThenFailureCase {
  const char* name;
  std::vector<std::string> faults;        // the CDN's operations before Install ("{part}": the first part)
  bool partsPresent;                      // every part laid into the folder before Install
  const char* moment;                     // where the worker is held
  const char* worker;                     // the held worker, as the trace names it
  std::vector<std::string> errorsBefore;  // reported before the Pause
  std::vector<std::string> repairs;       // the CDN's operations before Continue
  std::vector<std::string> errors;        // all, once installed
  bool archiveGone;                       // the failure deleted the archive (it does not decode)
};

class PauseThenFailure : public Install, public ::testing::WithParamInterface<PauseThenFailureCase> {};

void PrintTo(const PauseThenFailureCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PauseThenFailure, ChangesOnlyWhatItsCauseSaysAndContinueInstalls) {
  const PauseThenFailureCase& c = GetParam();
  for (std::string fault : c.faults) {
    size_t at = fault.find("{part}");
    if (at != std::string::npos) fault.replace(at, 6, Package().parts.front()["url"].asString());
    ASSERT_EQ(0, Cdn(fault)) << fault;
  }
  if (c.partsPresent) CopyFromPackage(folder, false);
  Installer in;
  INSTALL_AND_PAUSE_AT(in, c.moment);
  ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Pause") == 1; }, 20000));
  Sleep(1000);  // the pause's stop has reached what ran then, and nginx has logged it
  size_t paused = LogMark();
  int ends = WorkerEnds(in, c.worker);
  in.Release(c.moment);
  // The held worker fails and ends; then 3 s more for what it would hand over and start.
  std::string unlike;
  DWORD until = GetTickCount() + 60000;
  bool ended = false;
  while (unlike.empty() && static_cast<int>(until - GetTickCount()) > 0) {
    unlike = UnlikePaused(in);
    if (!ended && WorkerEnds(in, c.worker) > ends) {
      ended = true;
      until = GetTickCount() + 3000;
    }
    Sleep(50);
  }
  EXPECT_TRUE(ended) << "the " << c.worker << " did not end";
  EXPECT_EQ("", unlike) << "the window left its paused look";
  std::vector<std::string> before = c.errorsBefore;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(before, ErrorTypes()) << "errortypes, sorted: none after the Pause";
  EXPECT_EQ(1, Count(EventIds(), "DL_Pause")) << testing::PrintToString(EventIds());
  std::vector<Fetch> after = Fetches(paused);
  EXPECT_TRUE(after.empty()) << after.size() << " request(s) after the Pause, the first for " << after[0].path;
  if (c.archiveGone) {
    EXPECT_FALSE(Exists(folder + L"\\tmp_download\\lumora.7z")) << "the archive that does not decode stays";
  }
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));

  for (const std::string& repair : c.repairs) ASSERT_EQ(0, Cdn(repair)) << repair;
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ExpectInstalled(in);
  ExpectErrorTypes(c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Install, PauseThenFailure,
    ::testing::Values(
        // The version missing on the main bases: "11" would follow the second; Continue meets it
        // again and takes the version from the fallback.
        PauseThenFailureCase{"VersionFetch", {"remove main version.dat"}, false, "version-fetched-2",
                             "download worker", {}, {}, {"11"}, false},
        // Missing everywhere: "12" and "24" would follow the fourth base.
        PauseThenFailureCase{"VersionFetchFromTheFallback",
                             {"remove main version.dat", "remove fallback version.dat"}, false,
                             "version-fetched-4", "download worker", {"11"}, {"restore fallback"},
                             {"11", "11"}, false},
        // The part list from no source: "25" and the set-up view would follow.
        PauseThenFailureCase{"PartList",
                             {"remove main 2301/checkdownloadlist.dat", "remove fallback 2301/checkdownloadlist.dat"},
                             false, "failed", "download worker", {}, {"restore fallback"}, {}, false},
        // A part missing on the main source: "11", a pause and the restart from the fallback.
        PauseThenFailureCase{"PartTransfer", {"remove main {part}"}, false, "failed", "part-list worker", {}, {},
                             {"11"}, false},
        // The main source refusing the archive: "11", "23", a pause and the restart.
        PauseThenFailureCase{"ArchiveTransfer", {"stop main"}, false, "failed", "download worker", {}, {},
                             {"11", "23"}, false},
        // Damaged inside with the good archive's size and hash: the extraction fails after the
        // Pause; "41", a pause and the restart would follow. The archive goes (it does not decode).
        PauseThenFailureCase{"Extraction", {"relist main lumora.7z samehash"}, true, "extraction-step",
                             "download worker", {}, {"restore main"}, {}, true}),
    [](const ::testing::TestParamInfo<PauseThenFailureCase>& info) { return std::string(info.param.name); });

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

// 8: the pre-check's failures, each with what the CDN lacks or a source that refuses.
struct PreCheckCase {
  const char* name;
  std::vector<std::string> faults;  // operations of the CDN's control ("remove SOURCE REL", "stop ENDPOINT...")
  std::vector<std::string> errors;
  bool completes;
};

class PreCheck : public Install, public ::testing::WithParamInterface<PreCheckCase> {};

void PrintTo(const PreCheckCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PreCheck, ReportsAndGoesOnOrOffersInstallAgain) {
  const PreCheckCase& c = GetParam();
  for (const std::string& fault : c.faults) ASSERT_EQ(0, Cdn(fault));
  Installer in;
  START_INSTALL(in);
  if (c.completes) {
    ExpectInstalled(in);
    EXPECT_EQ("fallback_http", FetchesOf(mark, "/version.dat").back().endpoint);
  } else {
    ASSERT_TRUE(in.WaitInstallOffered()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    EXPECT_TRUE(in.Enabled(IDC_INSTALL));
    EXPECT_TRUE(in.Enabled(IDC_INSTALL_PATH)) << "the folder can be changed again";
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
        PreCheckCase{"VersionOnlyOnTheFallbackPlainBase", {"remove main version.dat"}, {"11"}, true},
        PreCheckCase{"NoVersionAnywhere", {"remove main version.dat", "remove fallback version.dat"},
                     {"11", "12", "24"}, false},
        // Every base refuses connections: the same reports as a version missing everywhere.
        PreCheckCase{"NoSourceListening", {"stop main main_http fallback fallback_http"}, {"11", "12", "24"}, false},
        PreCheckCase{"NoPartListOnEitherSource",
                     {"remove main 2301/checkdownloadlist.dat", "remove fallback 2301/checkdownloadlist.dat"},
                     {"25"}, false}),
    [](const ::testing::TestParamInfo<PreCheckCase>& info) { return std::string(info.param.name); });

}  // namespace
