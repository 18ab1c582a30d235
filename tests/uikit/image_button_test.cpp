// The image button as its parent sees it: one command per click, also for a double-click, and
// the hover face of a button shown where a hovered one was hidden or destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "gui_driver.h"
#include "uikit/TButton.h"
#include "uikit_test_support.h"

namespace {

// Records the notification codes of its children's commands.
class CommandLog : public CWnd {
public:
  std::vector<UINT> codes;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam) codes.push_back(HIWORD(wParam));
    return TRUE;
  }
};

// Records whether each paint showed the hover face, and counts its timer ticks.
class WatchedButton : public CTButton {
public:
  std::vector<bool> paintsHovered;
  int ticks = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    paintsHovered.push_back(m_bHover != FALSE);
    CTButton::DrawItem(dis);
  }
  bool PaintedHovered() const { return !paintsHovered.empty() && paintsHovered.back(); }

protected:
  void OnTimer(UINT_PTR id) override {
    if (id == kHoverTimer) ++ticks;
    CTButton::OnTimer(id);
  }
};

class ImageButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    uitest::LoadSkinGlobals();
    ASSERT_TRUE(uitest::MouseTo(2, 2));
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"buttons", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    top.DestroyWindow();
    uitest::MouseTo(2, 2);
  }
  // A button made where a template would put it: owner-drawn, as subclassing makes it.
  void Make(WatchedButton& button, UINT id, bool visible) {
    RECT r = {40, 40, 160, 90};
    ASSERT_TRUE(button.Create(L"", WS_CHILD | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0), r, &top, id));
    button.PreSubclassWindow();
  }
  CommandLog top;
};

TEST_F(ImageButtonTest, EachClickGivesOneCommandAndADoubleClickToo) {
  // The mouse messages a person's clicks bring (a double-click's second press is WM_LBUTTONDBLCLK).
  const UINT down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, dbl = WM_LBUTTONDBLCLK;
  struct Case { const char* what; std::vector<UINT> messages; size_t commands; } cases[] = {
      {"one click", {down, up}, 1},
      {"double-click", {down, up, dbl, up}, 1},
      {"two clicks", {down, up, down, up}, 2},
  };
  for (const Case& c : cases) {
    WatchedButton button;
    Make(button, 7, true);
    top.codes.clear();
    for (UINT m : c.messages) button.SendMessage(m, m == up ? 0 : MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(std::vector<UINT>(c.commands, BN_CLICKED), top.codes) << c.what;
    button.DestroyWindow();
  }
}

TEST_F(ImageButtonTest, AButtonShownWhereAHoveredOneWentShowsItsHoverFace) {
  for (bool destroy : {false, true}) {
    const char* what = destroy ? "destroyed" : "hidden";
    WatchedButton first, second;  // one place, like Install, Continue and Play
    Make(first, 1, true);
    Make(second, 2, false);
    uitest::PumpFor(50);
    POINT c = {100, 65};
    top.ClientToScreen(&c);
    ASSERT_TRUE(uitest::MouseTo(c.x, c.y));
    ASSERT_TRUE(uitest::PumpUntil([&] { return first.PaintedHovered(); }, 3000)) << what;

    if (destroy) {
      first.DestroyWindow();
    } else {
      first.ShowWindow(SW_HIDE);
    }
    int ticksWhenGone = first.ticks;
    second.ShowWindow(SW_SHOW);
    ASSERT_TRUE(uitest::MouseTo(c.x + 1, c.y));  // the pointer moves on over the new button
    EXPECT_TRUE(uitest::PumpUntil([&] { return second.PaintedHovered(); }, 3000)) << what;
    uitest::PumpFor(100);
    EXPECT_EQ(ticksWhenGone, first.ticks) << what << ": its hover timer stopped";

    ASSERT_TRUE(uitest::MouseTo(2, 2));
    first.DestroyWindow();
    second.DestroyWindow();
  }
}

}  // namespace
