// The test machine: Chinese ANSI code page, Windows 10, a display, the build's own user folders.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "test_paths.h"

TEST(Harness, AnsiCodePageIsChinese) { EXPECT_EQ(936u, GetACP()); }

TEST(Harness, ReportsWindows10) {
  // GetVersionEx answers 6.2 to programs without a compatibility manifest: ask ntdll.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
  ASSERT_NE(nullptr, fn);
  OSVERSIONINFOW vi = {sizeof vi};
  ASSERT_EQ(0, fn(&vi));
  EXPECT_EQ(10u, vi.dwMajorVersion);
}

TEST(Harness, PrefixIsOfTheBuildsTarget) {
  // A 32-bit build runs in a win32 prefix (no WoW64, no registry redirection), a 64-bit build in
  // a win64 one (which has a 32-bit system folder beside its own).
  wchar_t wow64[MAX_PATH] = {};
  const bool hasWow64 = GetSystemWow64DirectoryW(wow64, MAX_PATH) > 0;
  EXPECT_EQ(sizeof(void*) == 8, hasWow64) << "system folder for 32-bit programs: " << hasWow64;
  BOOL emulated = TRUE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &emulated));
  EXPECT_FALSE(emulated) << "the test programs run as the prefix's own architecture";
}

TEST(Harness, HasADisplay) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 800);
  HWND w = CreateWindowW(L"STATIC", L"x", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  DestroyWindow(w);
}

TEST(Harness, DesktopIsARealFolderOfThePrefix) {
  // wineboot links Desktop to $HOME; the harness replaces the link so shortcuts stay in the prefix.
  wchar_t desk[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desk, CSIDL_DESKTOPDIRECTORY, FALSE));
  std::wstring probe = std::wstring(desk) + L"\\harness-probe.txt";
  ASSERT_TRUE(rvtest::WriteFileBytes(probe, "x"));
  EXPECT_TRUE(rvtest::ReadFileBytes(rvtest::BuildPath("home/Desktop/harness-probe.txt")).empty());
  DeleteFileW(probe.c_str());
}

TEST(Harness, SourceTreeIsReachable) {
  std::string me = rvtest::ReadFileBytes(rvtest::SourcePath("tests/harness/harness_env_test.cpp"));
  EXPECT_NE(std::string::npos, me.find("Chinese ANSI code page"));
}

TEST(Harness, BrowserRecordsOpenedPagesAndTheOpenerItsEnvironmentNames) {
  // Pages the program opens reach a recording stand-in, never a real browser; the name that
  // ctest gives this program (RV_PAGE_OPENER) follows the URL, as the program started the browser.
  const std::string openedBy = rvtest::OpenedByThisProgram();
  ASSERT_EQ(" opened-by=harness_env", openedBy) << "run through ctest, which names the program";
  const std::string url = "http://127.0.0.1:9/harness-probe-" + std::to_string(GetTickCount()) + "/end";
  std::wstring wurl(url.begin(), url.end());
  ASSERT_GT((INT_PTR)ShellExecuteW(nullptr, L"open", wurl.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
  std::string log;
  for (int i = 0; i < 100 && log.find(url) == std::string::npos; ++i) {
    Sleep(50);
    log = rvtest::BrowserLog();
  }
  EXPECT_NE(std::string::npos, log.find(url + openedBy + "\n")) << log.substr(std::min(log.find(url), log.size()));
}
