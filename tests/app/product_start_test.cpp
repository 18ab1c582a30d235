// The test product started as a person starts it: the set-up view on the frame, the start
// report, a second instance, the web assets and a broken configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/Config.h"
#include "event_service.h"
#include "gui_driver.h"
#include "helpers/TempAssetFolder.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_paths.h"
#include "test_product.h"

namespace {

using namespace rvdrive;

class ProductStart : public ::testing::Test {
protected:
  void SetUp() override {
    SetEventMode("normal");
    ClearEvents();
  }
};

std::string BuildFile(const std::string& name) { return std::string(std::getenv("RV_BUILD_DIR")) + "/" + name; }

TEST_F(ProductStart, ShowsTheSetUpViewOnTheFrameAndReportsTheStart) {
  // The drive's free space as the product will read it: other tests write to the drive meanwhile,
  // so the whole gigabytes it shows are those read before its start or those read after.
  CString folder = PickBestDrive() + L"Program Files (x86)\\Corvane\\Lumora-Emberfall";
  std::wstring freeBefore = FreeSpaceText(folder).str();
  Product product;
  ASSERT_TRUE(product.Start());
  HWND main = product.WaitMainWindow();
  ASSERT_TRUE(main);
  HWND frame = GetParent(main) ? GetParent(main) : GetWindow(main, GW_OWNER);
  ASSERT_TRUE(frame);
  EXPECT_EQ(L"安装", TextOf(frame));

  // The frame is centred in the work area with the artwork's size, the main window on it.
  RECT f = uitest::ScreenRect(frame), m = uitest::ScreenRect(main), work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(1024, f.right - f.left);
  EXPECT_EQ(768, f.bottom - f.top);
  EXPECT_NEAR((work.left + work.right) / 2, (f.left + f.right) / 2, 1);
  EXPECT_NEAR((work.top + work.bottom) / 2, (f.top + f.bottom) / 2, 1);
  EXPECT_EQ(f, m);

  // The set-up view: shown and hidden controls, the default folder and its free space.
  for (int id : {IDC_CLOSE, IDC_MINIMIZE, IDC_INSTALL, IDC_AGREE_CHECK, IDC_AGREE_LABEL,
                 IDC_AGREEMENT, IDC_INSTALL_TO2, IDC_INSTALL_PATH, IDC_BROWSE2, IDC_FREE_SPACE})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, id))) << id;
  for (int id : {IDC_PAUSE, IDC_CONTINUE, IDC_PLAY, IDC_DOWNLOAD_BAR, IDC_EXTRACT_BAR, IDC_STATUS,
                 IDC_AMOUNT, IDC_SPEED, IDC_TIME_LEFT, IDC_SPINNER, IDC_VERIFY_LABEL, IDC_BROWSE,
                 IDC_PATH_HIDDEN, IDC_INSTALL_TO, IDC_HIDDEN1})
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, id))) << id;
  RECT install = uitest::ScreenRect(GetDlgItem(main, IDC_INSTALL));
  EXPECT_EQ((RECT{m.left + 510, m.top + 615, m.left + 680, m.top + 651}), install);
  EXPECT_EQ(std::wstring(folder), TextOf(GetDlgItem(main, IDC_INSTALL_PATH)));
  std::wstring shown = TextOf(GetDlgItem(main, IDC_FREE_SPACE)), freeAfter = FreeSpaceText(folder).str();
  EXPECT_TRUE(shown == freeBefore || shown == freeAfter)
      << testing::PrintToString(shown) << " is neither " << testing::PrintToString(freeBefore) << " nor "
      << testing::PrintToString(freeAfter);
  EXPECT_EQ(1, SendMessageW(GetDlgItem(main, IDC_AGREE_CHECK), BM_GETSTATE, 0, 0));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDC_INSTALL)));

  Sleep(500);  // a few renders of the frame
  uitest::Pixels shot = uitest::Screenshot(BuildFile("app_setup.png"));
  ASSERT_EQ(1920, shot.w);
  // The logo is painted where the main window draws it (its centre is opaque).
  uitest::Pixels logo = uitest::PngResource(IDB_LOGO);
  ASSERT_EQ(185, logo.w);
  EXPECT_LT(uitest::MeanDiff(shot, m.left + 180 + 60, m.top + 500 + 60, logo, 60, 60, 60, 40), 24.0);

  // The start report: once, signed, with its four entries.
  ASSERT_TRUE(WaitEvents(1));
  std::vector<Json::Value> events = Events();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ("POST", events[0]["method"].asString());
  EXPECT_EQ("/event", events[0]["path"].asString());
  EXPECT_TRUE(events[0]["sign_ok"].asBool()) << events[0]["head"].asString();
  Json::Value body = BodyOf(events[0]);
  EXPECT_EQ("DL_LaunchDLer", body["EventID"].asString());
  EXPECT_EQ(32u, body["DeviceID"].asString().size());
  Json::Value values = body["EventValue"];
  EXPECT_EQ((std::vector<std::string>{"Lumoraextracted", "averagespeed", "downloaded", "time"}),
            values.getMemberNames());
  EXPECT_EQ("0KB/S", values["averagespeed"].asString());
  EXPECT_EQ("00:00:00", values["time"].asString());
}

TEST_F(ProductStart, ASecondInstanceEndsAtOnceWithoutWindowOrReport) {
  Product first;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(first.WaitMainWindow());
  ASSERT_TRUE(WaitEvents(1));
  Product second;
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(0u, second.WaitExit(20000));
  Sleep(500);
  EXPECT_EQ(1u, Events().size());
  // And the first one goes on.
  EXPECT_EQ(STILL_ACTIVE, first.WaitExit(0));
}

// The folders in the shared asset folder now.
std::set<std::wstring> AssetSubfolders() { return rvtest::FolderNames(GetTempAssetFolder() + L"*"); }

// The folders a run made, of those in the shared asset folder now and not before.
std::vector<std::wstring> NewAssetSubfolders(const std::set<std::wstring>& before) {
  std::vector<std::wstring> made;
  for (const std::wstring& name : AssetSubfolders())
    if (!before.count(name)) made.push_back(name);
  return made;
}

// The assets go into a folder the run makes for itself: a page another program left read-only
// in the shared folder is neither replaced nor used, and each start has its own copies.
TEST_F(ProductStart, WritesTheWebAssetsIntoAFolderOfItsOwnBeforeTheWindowExists) {
  std::wstring planted = GetTempAssetFolder() + L"agreement.html";
  SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(rvtest::WriteFileBytes(planted, "planted"));
  ASSERT_TRUE(SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_READONLY));
  std::set<std::wstring> before = AssetSubfolders();

  Product product;
  ASSERT_TRUE(product.Start());
  // The first window of the process, hidden or not: every asset is there already.
  ASSERT_TRUE(WaitFor([&] { return !WindowsOf(product.Pid()).empty(); }, 30000));
  std::vector<std::wstring> made = NewAssetSubfolders(before);
  ASSERT_EQ(1u, made.size()) << "one new folder for this run";
  std::wstring folder = GetTempAssetFolder() + made[0] + L"\\";
  const struct { WORD id; const wchar_t* type; const wchar_t* name; } assets[] = {
      {IDR_JQUERY, L"JS", L"jquery.min.js"}, {IDR_NICESCROLL, L"JS", L"jquery.nicescroll.js"},
      {IDR_STYLE_CSS, L"CSS", L"style.css"}, {IDB_POP, L"PNG", L"pop.png"}, {IDR_AGREEMENT, L"JS", L"agreement.html"}};
  for (const auto& a : assets) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(a.id), a.type);
    ASSERT_TRUE(found) << a.name;
    std::string embedded(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found));
    EXPECT_EQ(embedded, rvtest::ReadFileBytes(folder + a.name)) << a.name;
  }
  EXPECT_EQ("planted", rvtest::ReadFileBytes(planted));
  ASSERT_TRUE(product.WaitMainWindow());
  SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(planted.c_str());
}

// Every run ends by termination, so nothing of its own removes its folder: the next start does.
TEST_F(ProductStart, EachStartRemovesTheFolderOfTheEndedRunBeforeIt) {
  std::set<std::wstring> before = AssetSubfolders();
  std::vector<std::wstring> first;
  {
    Product product;
    ASSERT_TRUE(product.Start());
    ASSERT_TRUE(product.WaitMainWindow());
    first = NewAssetSubfolders(before);
    ASSERT_EQ(1u, first.size());
  }  // ended as every run ends
  Product product;
  ASSERT_TRUE(product.Start());
  ASSERT_TRUE(product.WaitMainWindow());
  std::set<std::wstring> now = AssetSubfolders();
  EXPECT_FALSE(now.count(first[0])) << "the ended run's folder is gone";
  std::vector<std::wstring> second = NewAssetSubfolders(before);
  ASSERT_EQ(1u, second.size());
  EXPECT_NE(first[0], second[0]);
}

TEST_F(ProductStart, AMissingKeyShowsTheConfigurationErrorAndTheWindowStillOpens) {
  Product product(SetKey(ConfigForThisRun(), "sourceip", nullptr));
  ASSERT_TRUE(product.Start());
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND h : WindowsOf(product.Pid()))
      if (IsWindowVisible(h) && TextOf(h) == L"tips") box = h;
    return box != nullptr;
  }, 30000));
  EXPECT_TRUE(HasChildText(box, L"配置文件错误！"));
  // The configuration is read in memory: no copy of it (with its event secret) is left beside
  // the executable.
  std::wstring copy = product.m_dir + L"\\configFile" + std::to_wstring(product.Pid()) + L".ini";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(copy.c_str()));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  HWND main = product.WaitMainWindow();
  ASSERT_TRUE(main);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, IDC_INSTALL)));
  // The event service is read before the checks: the start is still reported.
  EXPECT_TRUE(WaitEvents(1));
}

}  // namespace
