// Reports sent to the test event service: each carries the type it was started with and the
// values of its status section, signed; the synchronous ones carry their own values.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/MainDlg.h"
#include "app/StatusFile.h"
#include "event_service.h"
#include "test_paths.h"
#include "test_product.h"

namespace {

using namespace rvdrive;

// Each test gets a directory named after itself for its status file, a dialog loaded from this
// run's configuration and an event service emptied of earlier events and set to answer normally.
class ReportSend : public ::testing::Test {
protected:
  void SetUp() override {
    SetEventMode("normal");
    ClearEvents();
    std::string ini = ConfigForThisRun();
    dir = rvtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(dlg.LoadConfigText(ini.c_str()));
    // Reports are signed with this secret; ByName checks each received report's signature, so an
    // empty secret would fail every test.
    ASSERT_FALSE(dlg.m_eventService.secret.empty());
    dlg.m_strOSName = L"Windows_10";
    std::wstring status = dir + L"\\downinfo.ini";
    // The status file path is global, so the dialog's section writes and report starts all read
    // the file in this test's directory; it must be set before CreateStatusFile runs.
    wcsncpy(g_szStatusFile, status.c_str(), 259);
    ASSERT_TRUE(RavelinDownloaderDlg::CreateStatusFile());
  }
  // Clearing the global path keeps later tests from writing into this test's status file.
  void TearDown() override { g_szStatusFile[0] = L'\0'; }
  // The received bodies by event name.
  static std::map<std::string, Json::Value> ByName() {
    // Keyed by event name, so a second report with the same name replaces the first; tests that
    // count reports use Events() instead.
    std::map<std::string, Json::Value> bodies;
    for (const Json::Value& e : Events()) {
      EXPECT_TRUE(e["sign_ok"].asBool()) << e["head"].asString();
      Json::Value body = BodyOf(e);
      bodies[body["EventID"].asString()] = body["EventValue"];
    }
    return bodies;
  }
  RavelinDownloaderDlg dlg{nullptr};
  std::wstring dir;
};

TEST_F(ReportSend, EachReportKeepsItsOwnTypeAndItsSectionsValues) {
  // Each section is keyed by its report type: 6, 7 and 17 become DL_Pause, DL_Continue and
  // DL_Error, and the values checked below show which argument lands in which field, e.g. 37 as
  // "37%" and 512 as "512KB/S".
  RavelinDownloaderDlg::WriteStatusSection(6, L"1.0.3", 37, 0, 512, L"00:42:07", L"");
  RavelinDownloaderDlg::WriteStatusSection(7, L"1.0.3", 38, 0, 100, L"00:00:02", L"");
  RavelinDownloaderDlg::WriteStatusSection(17, L"1.0.3", 39, 5, 0, L"00:00:03", L"33");
  // The service answers slowly, so the reports overlap: each start follows at once.
  SetEventMode("slow 1500");
  // With the service holding each answer for 1500 ms, all three reports are in flight at once, so
  // a report that read another's type or section would show up as a wrong or missing name below.
  ASSERT_TRUE(dlg.StartReport(6));
  ASSERT_TRUE(dlg.StartReport(7));
  ASSERT_TRUE(dlg.StartReport(17));
  ASSERT_TRUE(WaitEvents(3));
  std::map<std::string, Json::Value> got = ByName();
  ASSERT_EQ(3u, got.size());
  Json::Value pause = got["DL_Pause"];
  EXPECT_EQ("37%", pause["downloaded"].asString());
  EXPECT_EQ("512KB/S", pause["averagespeed"].asString());
  EXPECT_EQ("1.0.3", pause["version"].asString());
  EXPECT_EQ("00:42:07", pause["time"].asString());
  EXPECT_EQ("0", pause["channelid"].asString());
  EXPECT_EQ("Windows_10", pause["os"].asString());
  // The section's error type is empty, and empty values are left out of the body.
  EXPECT_FALSE(pause.isMember("errortype"));
  EXPECT_EQ("38%", got["DL_Continue"]["downloaded"].asString());
  EXPECT_EQ("33", got["DL_Error"]["errortype"].asString());
  EXPECT_EQ("5%", got["DL_Error"]["Lumoraextracted"].asString());
}

TEST_F(ReportSend, AfterTheStatusFileWentAwayReportsCarryTheDefaults) {
  DeleteFileW(g_szStatusFile);
  // Type 4 is DL_Play; with the file gone every value falls back to its default, and the speed
  // default is a bare "0".
  ASSERT_TRUE(dlg.StartReportAndWait(4));
  ASSERT_TRUE(WaitEvents(1));
  Json::Value play = ByName()["DL_Play"];
  EXPECT_EQ("0%", play["Lumoraextracted"].asString());
  EXPECT_EQ("0%", play["downloaded"].asString());
  EXPECT_EQ("0", play["averagespeed"].asString());
  EXPECT_EQ("0", play["version"].asString());
  EXPECT_EQ("00:00:00", play["time"].asString());
}

TEST_F(ReportSend, SynchronousReportsCarryTheirOwnValues) {
  // Type 15 is DL_CheckT5: a start 83000 ms back is reported as 00:01:23, and it is the body's
  // only value.
  dlg.ReportEventSync(15, GetTickCount() - 83000);
  dlg.SetVersion(L"2301");
  dlg.ReportEventSync(5, 0);
  // No WaitEvents here: the synchronous calls must have delivered both before returning.
  ASSERT_EQ(2u, Events().size()) << "both were sent before the calls returned";
  std::map<std::string, Json::Value> got = ByName();
  EXPECT_EQ((std::vector<std::string>{"time"}), got["DL_CheckT5"].getMemberNames());
  EXPECT_EQ("00:01:23", got["DL_CheckT5"]["time"].asString());
  EXPECT_EQ("2301", got["DL_LaunchDLer"]["version"].asString());
  EXPECT_EQ("0KB/S", got["DL_LaunchDLer"]["averagespeed"].asString());
}

TEST_F(ReportSend, AServiceThatNeverAnswersOrRefusesDoesNotHoldTheReport) {
  for (const char* mode : {"refuse", "never"}) {
    SetEventMode(mode);
    DWORD start = GetTickCount();
    dlg.ReportEventSync(5, 0);
    // Neither a refused connection nor a silent service may keep the call beyond two minutes.
    EXPECT_LT(GetTickCount() - start, 120000u) << mode;  // ends by the client's own time-out
  }
}

TEST_F(ReportSend, AVersionTooLongForTheRequestIsRefusedWhole) {
  // Both the synchronous report and the started one carry a 5000-character version; neither may
  // reach the service, while StartReport still succeeds.
  dlg.SetVersion(CString(L'9', 5000));
  dlg.ReportEventSync(5, 0);
  RavelinDownloaderDlg::WriteStatusSection(6, CString(L'9', 5000), 1, 0, 0, L"00:00:01", L"");
  ASSERT_TRUE(dlg.StartReportAndWait(6));
  dlg.SetVersion(L"1");
  dlg.ReportEventSync(5, 0);
  ASSERT_TRUE(WaitEvents(1));
  // Gives any stray late report time to arrive before the count is taken.
  Sleep(300);
  std::vector<Json::Value> events = Events();
  ASSERT_EQ(1u, events.size()) << "only the report that fits";
  EXPECT_EQ("1", BodyOf(events[0])["EventValue"]["version"].asString());
}

}  // namespace
