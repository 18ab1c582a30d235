// The main window run in the test's own process, on its frame: the fixture of the window tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
  // Runs the frame with the main window; body runs once both are shown and painted. The frame's
  // loop must end as the body ends it, and the body must have run: a frame that cannot run
  // (DoModal failing at once) fails every test instead of passing them unseen.
  void Run(const std::function<void(RavelinDownloaderDlg&)>& body) {
    TestFrame frame;
    bool ran = false;
    // A loop that failed at once leaves the body queued: run later, it must touch nothing here.
    auto live = std::make_shared<bool>(true);
    INT_PTR result = uitest::RunModal(frame, [&, live] {
      if (!*live) return;
      struct EndFrame {  // also when a failed assertion leaves the body early
        TestFrame& f;
        ~EndFrame() { f.EndDialog(IDOK); }
      } end{frame};
      ASSERT_TRUE(uitest::PumpUntil([&] { return frame.Main() && frame.Main()->IsWindowVisible(); }, 30000));
      uitest::PumpFor(300);
      ran = true;
      body(*frame.Main());
    });
    *live = false;
    EXPECT_EQ(IDOK, result) << "the frame's modal loop ended otherwise (-1: DoModal failed, -99: it hung)";
    EXPECT_TRUE(ran) << "the test's body never ran";
  }
};
