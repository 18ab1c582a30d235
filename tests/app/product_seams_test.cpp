// The test product's workflow trace is turned on by an environment variable; the product that
// ships runs elevated and must not open a file that the user's environment names.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "event_service.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_paths.h"
#include "test_product.h"

namespace {

using namespace rvdrive;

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

TEST(ProductSeams, OnlyTheTestProductOpensTheTraceItsEnvironmentNames) {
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
    SetEventMode("normal");
    ClearEvents();
    Product product(ConfigForThisRun(), rvtest::WinPath(c.unixExe));
    EXPECT_EQ(c.traced, TraceWrittenByAnInstall(product));
  }
}

}  // namespace
