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

// Starts the program with RV_WORKFLOW_TRACE naming a file in its folder, clicks Install and
// waits until the start of the download was reported: the moment the test product first traces.
// Whether the file then exists.
bool TraceWrittenByAnInstall(Product& product) {
  std::wstring trace = product.m_dir + L"\\workflow.log";
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", trace.c_str());
  bool started = product.Start();
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", nullptr);
  EXPECT_TRUE(started);
  HWND main = started ? product.WaitMainWindow(60000) : nullptr;
  EXPECT_TRUE(main);
  if (!main) return false;
  EXPECT_TRUE(Click(main, IDC_INSTALL));
  EXPECT_TRUE(WaitFor([] { return Count(EventIds(), "DL_Install") == 1; }, 30000)) << "no install started";
  return GetFileAttributesW(trace.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(ProductElevated, OnlyTheTestProductOpensTheTraceItsEnvironmentNames) {
  struct Case {
    const char* program;
    std::string unixExe;
    bool traced;
  };
  const Case cases[] = {
      {"the test product", RV_TEST_PRODUCT, true},
      {"the product that ships", RV_SHIPPED_PRODUCT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
#ifdef _WIN64
    if (!c.traced) {
      // This build's prefix is a 64-bit one; check_exports.py still searches that file for the
      // variable's name.
      std::cout << "not started: " << c.program << " is the i686 build, which this 64-bit Wine prefix cannot run\n";
      continue;
    }
#endif
    ClearEvents();
    Product product(ConfigForThisRun(), rvtest::WinPath(c.unixExe));
    EXPECT_EQ(c.traced, TraceWrittenByAnInstall(product));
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
  struct Case {
    const char* program;
    std::string unixExe;
  };
  const Case cases[] = {
      {"the test product", RV_TEST_PRODUCT},
      {"the product that ships", RV_SHIPPED_PRODUCT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
#ifdef _WIN64
    if (c.unixExe == RV_SHIPPED_PRODUCT) {
      std::cout << "not started: " << c.program << " is the i686 build, which this 64-bit Wine prefix cannot run\n";
      continue;
    }
#endif
    ClearEvents();
    Product product(ConfigForThisRun(), rvtest::WinPath(c.unixExe));
    for (const std::wstring& name : names)
      ASSERT_TRUE(CopyFileW(rvtest::WinPath(RV_PLANTED_DLL).c_str(), (product.m_dir + L"\\" + name + L".dll").c_str(),
                            FALSE));
    rvtest::NativeFirst order(product.m_exe, names);
    ASSERT_TRUE(product.Start());
    HWND main = product.WaitMainWindow(60000);
    ASSERT_TRUE(main);
    EXPECT_TRUE(Click(main, IDC_INSTALL));
    EXPECT_TRUE(WaitFor([] { return Count(EventIds(), "DL_Install") == 1; }, 30000)) << "no install started";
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
