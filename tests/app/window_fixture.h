// The main window run in the test's own process, on its frame: the fixture of the window tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "app/MainDlg.h"
#include "app/TranslucentDlg.h"
#include "gui_driver.h"
#include "uikit_test_support.h"

// Every way out of the program ends up in the test program's own EndProcess, which counts.
extern int g_endCalls;

class TestFrame : public CTranslucentDlg {
public:
  TestFrame() : CTranslucentDlg(0, nullptr) {}
  RavelinDownloaderDlg* Main() const { return static_cast<RavelinDownloaderDlg*>(m_pStandardDlg); }
};

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    ASSERT_TRUE(AfxEnableControlContainer());
    uitest::LoadSkinGlobals();
    ASSERT_TRUE(uitest::MouseTo(2, 2));
    g_endCalls = 0;
  }
  // Runs the frame with the main window; body runs once both are shown and painted.
  void Run(const std::function<void(RavelinDownloaderDlg&)>& body) {
    TestFrame frame;
    uitest::RunModal(frame, [&] {
      ASSERT_TRUE(uitest::PumpUntil([&] { return frame.Main() && frame.Main()->IsWindowVisible(); }, 30000));
      uitest::PumpFor(300);
      body(*frame.Main());
      frame.EndDialog(IDOK);
    });
  }
};
