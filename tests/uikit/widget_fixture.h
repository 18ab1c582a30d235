// The fixture of single-widget tests: a top-level window and a panel over its whole client area,
// like the frame and its companion (a label takes its slice from its grandparent).
#pragma once
#include <gtest/gtest.h>

#include "uikit_test_support.h"

class WidgetFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    uitest::LoadSkinGlobals();
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"widgets", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300, nullptr, nullptr));
    RECT all = {0, 0, 500, 300};
    ASSERT_TRUE(panel.Create(nullptr, L"panel", WS_CHILD | WS_VISIBLE, all, &top, 1));
  }
  void TearDown() override { top.DestroyWindow(); }
  CWnd top, panel;
};
