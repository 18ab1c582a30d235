// The test product started as a person starts it: the set-up view on the frame, the start
// report, a second instance, nothing written under the temporary folder, a broken configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Config.h"
#include "event_service.h"
#include "gui_driver.h"
#include "remote_windows.h"
#include "resource.h"
#include "temp_folder_at.h"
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

// Every file and folder below root (relative paths), with its last write time and, for a file,
// its size and a hash of its content.
void ListTree(const std::wstring& root, const std::wstring& relative, std::map<std::wstring, std::string>* tree) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((root + relative + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName, path = relative + name;
    if (name == L"." || name == L"..") continue;
    bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::string bytes = folder ? std::string() : rvtest::ReadFileBytes(root + path);
    (*tree)[path] = (folder ? std::string("folder") : std::to_string(bytes.size()) + " bytes, hash " +
                                                         std::to_string(std::hash<std::string>()(bytes))) +
                    ", written " + std::to_string(found.ftLastWriteTime.dwHighDateTime) + ":" +
                    std::to_string(found.ftLastWriteTime.dwLowDateTime);
    if (folder) ListTree(root, path + L"\\", tree);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::map<std::wstring, std::string> TreeOf(const std::wstring& root) {
  std::map<std::wstring, std::string> tree;
  ListTree(root + L"\\", L"", &tree);
  return tree;
}

// The pid of a process that has ended.
DWORD EndedPid() {
  wchar_t cmd[MAX_PATH] = L"";
  GetSystemDirectoryW(cmd, MAX_PATH);
  std::wstring exe = std::wstring(cmd) + L"\\cmd.exe", line = L"cmd.exe /c exit 0";
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return 0;
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

// The installer runs with administrator rights: it writes nothing under the user's temporary
// folder, which the user's programs can change (the agreement page comes from its resources),
// and deletes nothing there either: what earlier builds left, the page in the shared folder and
// an ended run's folder that the user may write, stays as it was.
TEST_F(ProductStart, WritesNothingUnderTheTemporaryFolderAndLeavesWhatEarlierBuildsLeftThere) {
  DWORD pid = EndedPid();
  ASSERT_NE(0u, pid);
  std::wstring temp = rvtest::FreshDir("start_temp");
  std::wstring shared = temp + L"\\Lumora", ended = shared + L"\\run" + std::to_wstring(pid) + L"-1";
  ASSERT_TRUE(CreateDirectoryW(shared.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(ended.c_str(), nullptr));
  for (const std::wstring& folder : {shared, ended})
    for (const wchar_t* name : {L"agreement.html", L"style.css"})
      ASSERT_TRUE(rvtest::WriteFileBytes(folder + L"\\" + name, "earlier build"));
  std::map<std::wstring, std::string> before = TreeOf(temp);
  ASSERT_EQ(6u, before.size());

  Product product;
  rvtest::TempFolderAt redirect(temp);  // the product's %TEMP%, which it inherits
  ASSERT_TRUE(product.Start());
  ASSERT_TRUE(product.WaitMainWindow());
  ASSERT_TRUE(WaitEvents(1));
  Sleep(1000);  // the agreement view's navigation, made while the window was set up, has run
  EXPECT_EQ(before, TreeOf(temp));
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
