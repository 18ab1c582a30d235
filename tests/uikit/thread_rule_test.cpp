// The kit's setters and the framework's show, enable and timer wrappers run on their window's
// thread only: from a worker they are refused and reported; on the UI thread nothing is reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "thread_check.h"
#include "uikit/BmpProgCtrl.h"
#include "uikit/CheckButton.h"
#include "uikit/GifControl.h"
#include "uikit/HyperButton.h"
#include "uikit/TButton.h"
#include "uikit/XStatic.h"
#include "widget_fixture.h"

namespace {

// Gives each of the six kit widgets a live window under the panel. Every setter below then has a
// real handle to check against and a thread that owns it.
class ThreadRuleTest : public WidgetFixture {
protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    RECT r = {10, 10, 200, 30};
    // All six share one rectangle because only their windows matter here, not their layout. Their
    // ids, 2 to 7, stay clear of the panel's id 1.
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 2));
    ASSERT_TRUE(bar.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 3));
    ASSERT_TRUE(gif.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 4));
    ASSERT_TRUE(check.Create(L"", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, r, &panel, 5));
    ASSERT_TRUE(link.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &panel, 6));
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &panel, 7));
  }

  CXStatic label;
  CBmpProgCtrl bar;
  CGifControl gif;
  CCheckButton check;
  CHyperButton link;
  CTButton button;
};

TEST_F(ThreadRuleTest, SettersFromAWorkerAreCaughtAndRefused) {
  struct Case {
    const char* operation;
    CWnd* window;
    std::function<void()> call;
    std::function<bool()> unchanged;  // what the refused call would have changed
  };
  // The order matters. The SetPos check reads a position of 0 before anything has moved it. The
  // SetRange check then calls SetPos(50) on this thread: under the untouched 1..100 range that
  // returns true, but had the range become 0..10 it would return false. That check also leaves the
  // position at 50.
  const Case cases[] = {
      {"CXStatic::SetText", &label, [&] { label.SetText(L"正在下载"); }, nullptr},
      {"CXStatic::SetTextStyle", &label, [&] { label.SetTextStyle(RGB(1, 1, 1), 0, L"宋体", 12, FALSE); }, nullptr},
      {"CBmpProgCtrl::SetPos", &bar, [&] { bar.SetPos(50, L""); }, [&] { return bar.GetPos() == 0; }},
      {"CBmpProgCtrl::SetRange", &bar, [&] { bar.SetRange(0, 10); }, [&] { return bar.SetPos(50, L""); }},
      {"CBmpProgCtrl::SetMode", &bar, [&] { bar.SetMode(2); }, nullptr},
      {"CGifControl::Play", &gif, [&] { gif.Play(); }, [&] { return !gif.IsPlaying(); }},
      {"CGifControl::Stop", &gif, [&] { gif.Stop(); }, nullptr},
      {"CCheckButton::SetCheck", &check, [&] { check.SetCheck(1); }, [&] { return check.GetCheck() == 0; }},
      {"CHyperButton::SetText", &link, [&] { link.SetText(L"用户协议"); }, nullptr},
      {"CHyperButton::SetTextStyle", &link, [&] { link.SetTextStyle(RGB(1, 1, 1), 0, L"", L"宋体", 12, FALSE); }, nullptr},
      {"CTButton::SetImages", &button, [&] { button.SetImages(6051, 6054, 6052, 0, FALSE, 0, 0, TRUE); }, nullptr},
      {"CTButton::SetToolTip", &button, [&] { button.SetToolTip(L"安装", TRUE); }, nullptr},
      {"ShowWindow", &label, [&] { label.ShowWindow(SW_HIDE); }, [&] { return label.IsWindowVisible() != FALSE; }},
      {"EnableWindow", &button, [&] { button.EnableWindow(FALSE); }, [&] { return button.IsWindowEnabled() != FALSE; }},
      {"SetTimer", &panel, [&] { panel.SetTimer(5, 10); }, nullptr},
      {"KillTimer", &panel, [&] { panel.KillTimer(5); }, nullptr},
  };
  // Each Take is expected to return only the reports made since the previous Take. That is why
  // every case below can ask for exactly one report.
  WrongThreadRecorder recorder;
  for (const Case& c : cases) {
    // The worker is joined before Take, so its report exists before it is read. The lambdas
    // capture the fixture's widgets by reference, so the worker acts on the same windows.
    std::thread(c.call).join();
    std::vector<WrongThreadRecorder::Report> reports = recorder.Take();
    ASSERT_EQ(1u, reports.size()) << c.operation;
    EXPECT_EQ(c.operation, reports[0].operation);
    // The report names the window that was touched. For example, SetTimer and KillTimer are
    // reported against the panel, not a widget.
    EXPECT_EQ(c.window->m_hWnd, reports[0].window) << c.operation;
    if (c.unchanged) {
      EXPECT_TRUE(c.unchanged()) << c.operation;
    }
  }
  // The same calls where they belong.
  for (const Case& c : cases) c.call();
  EXPECT_TRUE(recorder.Take().empty());
  EXPECT_EQ(1, check.GetCheck());
  EXPECT_FALSE(label.IsWindowVisible());
}

}  // namespace
