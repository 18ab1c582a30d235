// A whole installation of the test product against the test CDN, driven as a person would:
// Install, the download, the extraction, ready to play, then Play starts the updater.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Shortcuts.h"
#include "app/UninstallEntry.h"
#include "gui_driver.h"
#include "product_driver.h"
#include "resource.h"
#include "test_paths.h"

namespace {

using namespace apptest;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::wstring Widen(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
  return w;
}

std::wstring FromAnsi(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
  return w;
}

std::wstring Backslashed(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

std::string BuildFile(const std::string& name) { return std::string(RV_BUILD_TOP) + "/" + name; }

std::string CdnCtl(const std::string& args) {
  return "python3 '" RV_CDN_PY "' ctl '" + Env("RV_CDN_STATE") + "' " + args;
}

bool Visible(HWND main, int id) { return IsWindowVisible(GetDlgItem(main, id)) != FALSE; }

std::vector<std::string> EventNames() {
  std::vector<std::string> names;
  for (const Json::Value& e : Events()) names.push_back(BodyOf(e)["EventID"].asString());
  return names;
}

size_t CountOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

size_t FirstOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::wstring RegText(const wchar_t* value) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
  wchar_t data[1024] = L"";
  DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
  LONG r = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::wstring(data) : L"<no value>";
}

// The configuration with the four bases of the test CDN.
std::string CdnConfig() {
  std::string ini = ConfigForThisRun();
  const char* bases[][2] = {{"domainurl", "RV_CDN_DOMAINURL"}, {"domainurlhttp", "RV_CDN_DOMAINURLHTTP"},
                            {"sourceip", "RV_CDN_SOURCEIP"}, {"sourceiphttp", "RV_CDN_SOURCEIPHTTP"}};
  for (auto& b : bases) ini = SetKey(ini, b[0], Env(b[1]).c_str());
  return ini;
}

// Started, the install folder typed in and Install clicked.
HWND StartInstall(Product& product, const std::wstring& dir) {
  if (!product.Start()) return nullptr;
  HWND main = product.WaitMainWindow();
  if (!main || !WaitEvents(1)) return nullptr;
  SetWindowTextW(GetDlgItem(main, IDC_INSTALL_PATH), dir.c_str());
  return Click(main, IDC_INSTALL) ? main : nullptr;
}

std::vector<std::string> ErrorTypes() {
  std::vector<std::string> types;
  for (const Json::Value& e : Events()) {
    Json::Value body = BodyOf(e);
    if (body["EventID"].asString() == "DL_Error") types.push_back(body["EventValue"]["errortype"].asString());
  }
  return types;
}

TEST(ProductInstall, NoVersionFromAnyBaseReportsAndOffersInstallAgain) {
  std::string ini = ConfigForThisRun();
  for (const char* key : {"domainurl", "domainurlhttp", "sourceip", "sourceiphttp"})
    ini = SetKey(ini, key, "http://127.0.0.1:1/lumora/lumoragfg/");  // nothing listens there
  Product product(ini);
  SetEventMode("normal");
  ClearEvents();
  HWND main = StartInstall(product, product.m_dir + L"\\game");
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_INSTALL); }, 60000));
  EXPECT_FALSE(Visible(main, IDC_PAUSE));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDC_INSTALL_PATH)));
  ASSERT_TRUE(WaitEvents(5));
  Sleep(500);
  // Each report runs on a thread of its own: two started together may arrive either way round.
  std::vector<std::string> types = ErrorTypes();
  std::sort(types.begin(), types.end());
  EXPECT_EQ((std::vector<std::string>{"11", "12", "24"}), types);
}

// A corrupt archive on the main source: "33", deleted, fetched again from the main source; the
// sixth restart in a row pauses with the network error; with the archive fixed, Continue ends
// the installation. Nothing is ever ready with the bad file.
TEST(ProductInstall, ACorruptArchiveRestartsUpToTheLimitAndContinueCompletesOnceFixed) {
  ASSERT_EQ(0, uitest::RunNative(CdnCtl("restore"), 60000));
  ASSERT_EQ(0, uitest::RunNative(CdnCtl("corrupt main 2301/lumora.7z"), 60000));
  Product product(CdnConfig());
  SetEventMode("normal");
  ClearEvents();
  std::wstring dir = product.m_dir + L"\\game";
  HWND main = StartInstall(product, dir);
  ASSERT_TRUE(main);
  // Each restart passes through the paused look for a moment; the limit leaves it with its text.
  ASSERT_TRUE(WaitFor([&] {
    return Visible(main, IDC_CONTINUE) && TextOf(GetDlgItem(main, IDC_STATUS)) == L"网络错误";
  }, 600000));
  Sleep(500);
  EXPECT_TRUE(Visible(main, IDC_CONTINUE));
  EXPECT_FALSE(Visible(main, IDC_PLAY));
  Sleep(1000);
  std::vector<std::string> errors = ErrorTypes();
  EXPECT_EQ(std::vector<std::string>(6, "33"), errors);
  EXPECT_EQ(0u, CountOf(EventNames(), "DL_Md5Check"));

  ASSERT_EQ(0, uitest::RunNative(CdnCtl("restore"), 60000));
  ASSERT_TRUE(Click(main, IDC_CONTINUE));
  ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_PLAY); }, 600000));
  EXPECT_TRUE(WaitFor([] { return CountOf(EventNames(), "DL_Ready2Play") == 1; }, 30000));
  EXPECT_EQ(6u, ErrorTypes().size()) << "no error after the fix";
}

TEST(ProductInstall, CleanInstallFromTheMainSourceThenPlayStartsTheUpdater) {
  ASSERT_FALSE(Env("RV_CDN_DOMAINURL").empty()) << "runs beside the test CDN (install_cdn.py)";
  Product product(CdnConfig());
  SetEventMode("normal");
  ClearEvents();
  // The archive comes slowly at first, so that the window is seen downloading.
  ASSERT_EQ(0, uitest::RunNative(CdnCtl("throttle main 8m"), 60000));

  ASSERT_TRUE(product.Start());
  HWND main = product.WaitMainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitEvents(1));
  // A folder with a blank: the updater's command line and the uninstall command must hold.
  std::wstring dir = product.m_dir + L"\\Lumora Game";
  ASSERT_TRUE(SetWindowTextW(GetDlgItem(main, IDC_INSTALL_PATH), dir.c_str()));
  ASSERT_TRUE(Click(main, IDC_INSTALL));

  // Downloading: the progress view with its amount, Pause offered.
  ASSERT_TRUE(WaitFor([&] {
    std::wstring amount = TextOf(GetDlgItem(main, IDC_AMOUNT));
    return amount.rfind(L"下载量: ", 0) == 0 && amount.rfind(L"下载量: 0.0MB", 0) != 0;
  }, 120000)) << TextOf(GetDlgItem(main, IDC_AMOUNT));
  uitest::Screenshot(BuildFile("app_install_downloading.png"));
  EXPECT_TRUE(Visible(main, IDC_PAUSE));
  EXPECT_FALSE(Visible(main, IDC_INSTALL));
  EXPECT_TRUE(Visible(main, IDC_DOWNLOAD_BAR));
  EXPECT_FALSE(Visible(main, IDC_INSTALL_PATH));
  std::wstring status = TextOf(GetDlgItem(main, IDC_STATUS));
  EXPECT_TRUE(status == L"下载中..." || status == L"下载完成") << status;
  EXPECT_EQ(0u, TextOf(GetDlgItem(main, IDC_SPEED)).rfind(L"速度: ", 0));

  // Extracting: the spinner says so (looked for while it lasts).
  HWND verify = GetDlgItem(main, IDC_VERIFY_LABEL);
  bool extracting = WaitFor([&] {
    return (IsWindowVisible(verify) && TextOf(verify) == L"安装中!") || Visible(main, IDC_PLAY);
  }, 300000) && !Visible(main, IDC_PLAY);
  if (extracting) uitest::Screenshot(BuildFile("app_install_extracting.png"));

  // Ready to play.
  ASSERT_TRUE(WaitFor([&] { return Visible(main, IDC_PLAY); }, 300000));
  Sleep(1500);  // the last phase's picture painted
  uitest::Screenshot(BuildFile("app_install_ready.png"));
  EXPECT_FALSE(Visible(main, IDC_PAUSE));
  EXPECT_FALSE(Visible(main, IDC_DOWNLOAD_BAR));
  EXPECT_FALSE(IsWindowVisible(verify));

  // The installed tree, byte for byte, and the parts beside it.
  std::string packageDir = Env("RV_CDN_PACKAGE");
  std::string manifestPath = packageDir + "/package.json";
  Json::Value manifest;
  {
    std::ifstream in(rvtest::WinPath(manifestPath).c_str());
    ASSERT_TRUE(Json::Reader().parse(in, manifest));
  }
  size_t files = 0;
  for (const Json::Value& f : manifest["tree"]) {
    std::wstring rel = Backslashed(Widen(f["path"].asString()));
    std::string want = rvtest::ReadFileBytes(rvtest::WinPath(packageDir + "/tree/" + f["path"].asString()));
    std::wstring got = dir + L"\\" + rel;
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(got.c_str())) << f["path"].asString();
    EXPECT_TRUE(want == rvtest::ReadFileBytes(got)) << f["path"].asString();
    ++files;
  }
  EXPECT_GT(files, 50u);
  std::string mainRoot = packageDir + "/" + manifest["sources"]["main"].asString() + "/";
  for (const Json::Value& part : manifest["parts"]) {
    std::string want = rvtest::ReadFileBytes(rvtest::WinPath(mainRoot + part["url"].asString()));
    EXPECT_EQ(part["size"].asUInt64(), want.size());
    EXPECT_TRUE(want == rvtest::ReadFileBytes(dir + L"\\" + Widen(part["name"].asString())))
        << part["name"].asString();
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\tmp_download").c_str()))
      << "the temporary folder goes at the finish";

  // The uninstall list names every installed file (and folder), relative to the folder.
  std::set<std::wstring> lines;
  {
    std::istringstream list(rvtest::ReadFileBytes(dir + L"\\uins0000.dat"));
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.insert(FromAnsi(line));
    }
  }
  for (const Json::Value& name : manifest["installed"]) {
    std::wstring rel = Backslashed(Widen(name.asString()));
    EXPECT_TRUE(lines.count(rel) || lines.count(L"\\" + rel)) << name.asString();
  }

  // Shortcuts on the desktop and the uninstall entry.
  std::wstring desktop = GetDesktopFolder();
  ASSERT_FALSE(desktop.empty());
  for (const wchar_t* link : {L"Lumora-Emberfall.lnk", L"Lumora登录平台.lnk", L"Lumora-官网入口.url", L"Lumora-互通版.url"})
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((desktop + L"\\" + link).c_str())) << link;
  EXPECT_EQ(L"\"" + dir + L"\\RavelinUninstall.exe\"", RegText(L"UnInstallString"));
  EXPECT_EQ(L"Lumora-Emberfall", RegText(L"DisplayName"));

  // The events so far, in their order, every one signed.
  ASSERT_TRUE(WaitEvents(13, 30000));
  std::vector<std::string> names = EventNames();
  for (const Json::Value& e : Events()) EXPECT_TRUE(e["sign_ok"].asBool());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ("DL_LaunchDLer", names[0]);
  EXPECT_EQ("DL_Install", names[1]);
  EXPECT_EQ(6u, CountOf(names, "DL_Downloaded"));
  EXPECT_EQ(3u, CountOf(names, "DL_Decompress"));
  EXPECT_EQ(1u, CountOf(names, "DL_Md5Check"));
  EXPECT_EQ(1u, CountOf(names, "DL_Ready2Play"));
  EXPECT_EQ(0u, CountOf(names, "DL_Error"));
  EXPECT_EQ(0u, CountOf(names, "DL_Pause"));
  EXPECT_LT(FirstOf(names, "DL_Install"), FirstOf(names, "DL_Downloaded"));
  // The two finish reports leave at once, each on its own thread: either may arrive first.
  EXPECT_LT(FirstOf(names, "DL_Install"), FirstOf(names, "DL_Md5Check"));
  EXPECT_GE(CountOf(names, "DL_CheckT1"), 1u) << "the archive's hash was computed and timed";

  // Play: the report, the updater from the install folder, and the installer ends with 0.
  size_t before = names.size();
  ASSERT_TRUE(Click(main, IDC_PLAY));
  EXPECT_EQ(0u, product.WaitExit(60000));
  std::vector<std::string> after = EventNames();
  ASSERT_GT(after.size(), before);
  EXPECT_EQ("DL_Play", after.back());
  std::wstring record = dir + L"\\launch_record.txt";
  ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000));
  std::string launched = rvtest::ReadFileBytes(record);
  std::wstring current = Widen(launched.substr(0, launched.find('\n')));
  while (!current.empty() && (current.back() == L'\\' || current.back() == L'\r')) current.pop_back();
  EXPECT_EQ(0, _wcsicmp(dir.c_str(), current.c_str())) << launched;
}

// A steady throttled archive transfer, as the window shows it: a live speed near the rate,
// never a speed of 0, and an amount that moves.
TEST(ProductInstall, AThrottledDownloadShowsItsSpeedAndAMovingAmount) {
  ASSERT_FALSE(Env("RV_CDN_DOMAINURL").empty()) << "runs beside the test CDN (install_cdn.py)";
  ASSERT_EQ(0, uitest::RunNative(CdnCtl("throttle main 1m"), 60000));
  Product product(CdnConfig());
  SetEventMode("normal");
  ClearEvents();
  HWND main = StartInstall(product, product.m_dir + L"\\Lumora Game");
  ASSERT_TRUE(main);
  std::vector<std::wstring> speeds, amounts;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 13000) {  // the first speed period and two more
    std::wstring speed = TextOf(GetDlgItem(main, IDC_SPEED)), amount = TextOf(GetDlgItem(main, IDC_AMOUNT));
    if (!speed.empty() && (speeds.empty() || speeds.back() != speed)) speeds.push_back(speed);
    if (amounts.empty() || amounts.back() != amount) amounts.push_back(amount);
    Sleep(50);
  }
  ASSERT_EQ(0, uitest::RunNative(CdnCtl("throttle main"), 60000));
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

}  // namespace
