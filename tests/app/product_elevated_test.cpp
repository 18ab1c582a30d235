// The product runs elevated: what the user's own programs can change (its environment, the
// folder it was started from) changes nothing it does. The test product's seams are turned on by
// environment variables; the product that ships has none of them.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "event_service.h"
#include "folder_watch.h"
#include "native_first.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_paths.h"
#include "test_product.h"

namespace {

using namespace rvdrive;

class ProductElevated : public ::testing::Test {
protected:
  void SetUp() override {
    SetEventMode("normal");
    ClearEvents();
  }
};

// The programs these tests start: the test product, and the product that ships where this
// build's Wine prefix can run it (a 64-bit prefix cannot run that i686 build; check_exports.py
// still searches its file).
struct Program {
  const char* name;
  std::string unixExe;
  bool ships;
};
std::vector<Program> Programs() {
  std::vector<Program> programs = {{"the test product", RV_TEST_PRODUCT, false}};
#ifdef _WIN64
  std::cout << "not started: the product that ships is the i686 build, which this 64-bit Wine prefix cannot run\n";
#else
  programs.push_back({"the product that ships", RV_SHIPPED_PRODUCT, true});
#endif
  return programs;
}

// Waits for the started program's main window, clicks Install and waits until the start of the
// download was reported. False when the window did not come.
bool ClickInstall(Product& product) {
  HWND main = product.WaitMainWindow(60000);
  EXPECT_TRUE(main);
  if (!main) return false;
  EXPECT_TRUE(Click(main, IDC_INSTALL));
  EXPECT_TRUE(WaitFor([] { return Count(EventIds(), "DL_Install") == 1; }, 30000)) << "no install started";
  return true;
}

// Starts the program with RV_WORKFLOW_TRACE naming a file in its folder and clicks Install: the
// start of the download is the moment the test product first traces. Whether the file then exists.
bool TraceWrittenByAnInstall(Product& product) {
  std::wstring trace = product.m_dir + L"\\workflow.log";
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", trace.c_str());
  bool started = product.Start();
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", nullptr);
  EXPECT_TRUE(started);
  if (!started || !ClickInstall(product)) return false;
  return GetFileAttributesW(trace.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(ProductElevated, OnlyTheTestProductOpensTheTraceItsEnvironmentNames) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    ClearEvents();
    Product product(ConfigForThisRun(), rvtest::WinPath(program.unixExe));
    EXPECT_EQ(!program.ships, TraceWrittenByAnInstall(product));
  }
}

// The folder a user starts the installer from (Downloads, say) is the user's: a file written
// there could be changed before it is read back.
TEST_F(ProductElevated, AStartWritesNothingBesideTheExecutable) {
  Product product;
  rvtest::FolderWatch watch(product.m_dir, true);
  ASSERT_TRUE(watch.Watching());
  ASSERT_TRUE(product.Start());
  ASSERT_TRUE(product.WaitMainWindow(60000));
  ASSERT_TRUE(WaitEvents(1)) << "the start report, sent after the configuration was read";
  EXPECT_EQ(std::set<std::wstring>(), watch.Added());
}

// DLLs of the names of every system DLL the product uses outside Windows' known DLLs are put
// beside it: it loads none of them, and still starts, reports (its device id needs one of them)
// and installs.
TEST_F(ProductElevated, LoadsNoDllPutBesideTheExecutable) {
  const std::vector<std::wstring> names = {L"bcrypt", L"crypt32", L"dbghelp", L"iphlpapi", L"urlmon", L"winmm"};
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    ClearEvents();
    Product product(ConfigForThisRun(), rvtest::WinPath(program.unixExe));
    for (const std::wstring& name : names)
      ASSERT_TRUE(CopyFileW(rvtest::WinPath(RV_PLANTED_DLL).c_str(), (product.m_dir + L"\\" + name + L".dll").c_str(),
                            FALSE));
    rvtest::NativeFirst order(product.m_exe, names);
    ASSERT_TRUE(product.Start());
    ASSERT_TRUE(ClickInstall(product));
    EXPECT_EQ(1, Count(EventIds(), "DL_LaunchDLer"));
    std::set<std::wstring> loaded;
    for (const std::wstring& name : names)
      if (GetFileAttributesW((product.m_dir + L"\\" + name + L".dll.loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
        loaded.insert(name);
    EXPECT_EQ(std::set<std::wstring>(), loaded) << "DLLs loaded from the executable's folder";
    EXPECT_EQ(STILL_ACTIVE, product.WaitExit(0));
  }
}

}  // namespace
