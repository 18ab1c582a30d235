// The translucent frame and its companion: placement, size, layering, re-render timer, render
// items, the frame's messages, OK/Cancel order and the skin images' end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uikit/SkinImages.h"
#include "uikit/TranslucentDialog.h"
#include "uikit_test_ids.h"
#include "uikit_test_support.h"

namespace {

// The order of events from the companion and the frame. SetUp clears it, and so does each case of
// the OK/Cancel test.
std::vector<std::string> g_log;

// Logs before and after the base handler, so the log shows whether the base call hid the companion
// before it returned.
class LoggingCompanion : public CStandardDialog {
public:
  // The black passed here is the colour the placement test expects as the companion's layered
  // colour key.
  explicit LoggingCompanion(CWnd* parent) : CStandardDialog(IDD_PLAIN, RGB(0, 0, 0), parent) {}
  void OnOK() override {
    g_log.push_back("companion OK");
    CStandardDialog::OnOK();
    g_log.push_back(IsWindowVisible() ? "companion still shown" : "companion ended");
  }
  void OnCancel() override {
    g_log.push_back("companion Cancel");
    CStandardDialog::OnCancel();
    g_log.push_back(IsWindowVisible() ? "companion still shown" : "companion ended");
  }
};

// Appends its id to the shared order vector each time it is drawn, and paints a small red square
// so the draw has content.
class CountingItem : public CRenderItem {
public:
  explicit CountingItem(std::vector<int>* order, int id) : m_order(order), m_id(id) {}
  void Draw(Gdiplus::Graphics& g) override {
    m_order->push_back(m_id);
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
    g.FillRectangle(&red, 100, 100, 10, 10);
  }
  std::vector<int>* m_order;
  int m_id;
};

class TestFrame : public CTranslucentDialog {
public:
  // All three items share drawn. hidden is marked not visible, so each render is expected to
  // record ids 1 and 3 only.
  TestFrame() : CTranslucentDialog(IDD_FRAME, 0, nullptr), shown(&drawn, 1), hidden(&drawn, 2), last(&drawn, 3) {
    hidden.m_bVisible = false;
  }
  std::function<void(TestFrame&)> onInit;
  bool withCompanion = true;
  int ticks99 = 0;
  std::vector<int> drawn;
  CountingItem shown, hidden, last;

  // Returning null when withCompanion is false is how the test without a companion runs the frame
  // bare.
  CStandardDialog* CreateCompanionDialog() override {
    return withCompanion ? new LoggingCompanion(this) : nullptr;
  }
  void InitRenderItems() override {
    m_renderItems.push_back(&shown);
    m_renderItems.push_back(&hidden);
    m_renderItems.push_back(&last);
  }
  BOOL OnInitDialog() override {
    CTranslucentDialog::OnInitDialog();
    // Posted rather than called, so the body runs after OnInitDialog has returned, from inside the
    // modal loop.
    if (onInit) CUiThread::Post([this] { onInit(*this); });
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override {
    // Counts only the render timer's ticks, then forwards every id, so the base handling is
    // unchanged.
    if (id == kTranslucentRenderTimer) ++ticks99;
    CTranslucentDialog::OnTimer(id);
  }
  void OnClose() override {
    // Records whether the companion is still visible when the frame closes; the OK/Cancel test
    // expects it to be.
    g_log.push_back(m_pStandardDlg && m_pStandardDlg->IsWindowVisible() ? "frame closed, companion shown"
                                                                          : "frame closed");
    CTranslucentDialog::OnClose();
  }
  CStandardDialog* Companion() const { return m_pStandardDlg; }
};

class FrameTest : public ::testing::Test {
protected:
  static TestFrame* s_running;
  // A thread timer with no window fires from any message loop on the thread, including the modal
  // one. It kills itself so it fires once, and ends a hung frame with -99 so the test returns
  // instead of blocking.
  static void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (s_running) s_running->EndDialog(-99);
  }
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    uitest::LoadSkinGlobals();
    ASSERT_NE(nullptr, g_pBackgroundPng->m_pImage);
    g_log.clear();
  }
  // Runs the frame modally; body runs inside the loop and should end it. -99: it hung.
  INT_PTR Run(TestFrame& frame, std::function<void(TestFrame&)> body) {
    frame.onInit = [body](TestFrame& f) {
      // Waits up to 2 s for the companion to be shown (or for there to be none), so each body sees
      // a laid-out pair.
      uitest::PumpUntil([&] { return f.Companion() == nullptr || f.Companion()->IsWindowVisible(); }, 2000);
      body(f);
    };
    s_running = &frame;
    // The 20 s watchdog is killed and s_running is cleared after DoModal, so it cannot end a later
    // frame.
    UINT_PTR dog = SetTimer(nullptr, 0, 20000, &Watchdog);
    INT_PTR result = frame.DoModal();
    KillTimer(nullptr, dog);
    s_running = nullptr;
    return result;
  }
};

TestFrame* FrameTest::s_running = nullptr;

RECT ScreenClientRect(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  // A RECT is two POINTs in a row, so mapping two points converts both corners to screen
  // coordinates.
  MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(FrameTest, FrameIsTheArtworksSizeCentredByItsCaptionedSize) {
  TestFrame frame;
  RECT window = {}, client = {}, companion = {};
  DWORD style = 0, exStyle = 0, companionEx = 0;
  COLORREF key = 1;
  DWORD keyFlags = 0;
  Run(frame, [&](TestFrame& f) {
    uitest::PumpFor(200);
    f.GetWindowRect(&window);
    client = ScreenClientRect(f.m_hWnd);
    f.Companion()->GetWindowRect(&companion);
    style = f.GetStyle();
    exStyle = f.GetExStyle();
    companionEx = f.Companion()->GetExStyle();
    BYTE alpha = 0;
    GetLayeredWindowAttributes(f.Companion()->m_hWnd, &key, &alpha, &keyFlags);
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(1024, window.right - window.left);
  EXPECT_EQ(768, window.bottom - window.top);
  // Where the template's captioned style centres a 1024x768 client in the work area.
  RECT adjusted = {0, 0, 1024, 768};
  AdjustWindowRect(&adjusted, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT, FALSE);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  POINT expected = CTranslucentDialog::CentredOrigin(adjusted, work);
  EXPECT_EQ(expected.x, window.left);
  EXPECT_EQ(expected.y, window.top);
  // The template is captioned, but the running frame is expected to have lost its caption while
  // staying a layered popup.
  EXPECT_EQ(0u, style & WS_CAPTION);
  EXPECT_NE(0u, style & WS_POPUP);
  EXPECT_NE(0u, exStyle & WS_EX_LAYERED);
  // The companion lies exactly on the frame's client area, as a colour-keyed tool window.
  EXPECT_EQ(client.left, companion.left);
  EXPECT_EQ(client.top, companion.top);
  EXPECT_EQ(client.right, companion.right);
  EXPECT_EQ(client.bottom, companion.bottom);
  EXPECT_EQ(static_cast<DWORD>(WS_EX_LAYERED | WS_EX_TOOLWINDOW), companionEx);
  EXPECT_EQ(RGB(0, 0, 0), key);
  EXPECT_EQ(static_cast<DWORD>(LWA_COLORKEY), keyFlags);
}

TEST_F(FrameTest, CompanionFollowsEveryMoveOfTheFrame) {
  TestFrame frame;
  std::vector<std::pair<RECT, RECT>> seen;
  Run(frame, [&](TestFrame& f) {
    POINT places[] = {{10, 20}, {300, 150}, {-40, 5}};
    for (POINT p : places) {
      f.SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      uitest::PumpFor(50);
      RECT c;
      f.Companion()->GetWindowRect(&c);
      seen.push_back({ScreenClientRect(f.m_hWnd), c});
    }
    f.EndDialog(IDOK);
  });
  ASSERT_EQ(3u, seen.size());
  for (auto& s : seen) {
    EXPECT_EQ(s.first.left, s.second.left);
    EXPECT_EQ(s.first.top, s.second.top);
    EXPECT_EQ(s.first.right - s.first.left, s.second.right - s.second.left);
    EXPECT_EQ(s.first.bottom - s.first.top, s.second.bottom - s.second.top);
  }
  EXPECT_EQ(10, seen[0].second.left);
  EXPECT_EQ(150, seen[1].second.top);
}

TEST_F(FrameTest, ReRendersOnItsTimerAbout12TimesASecond) {
  TestFrame frame;
  int ticks = 0;
  DWORD pumped = 0;
  size_t drawsBefore = 0, drawsAfter = 0;
  Run(frame, [&](TestFrame& f) {
    f.ticks99 = 0;
    drawsBefore = f.drawn.size();
    DWORD start = GetTickCount();
    uitest::PumpFor(2000);
    pumped = GetTickCount() - start;
    ticks = f.ticks99;
    drawsAfter = f.drawn.size();
    f.EndDialog(IDOK);
  });
  // 80 ms: 25 ticks in 2 s on average; single periods jitter, so the bounds are wide. The upper
  // one is 40 per 2 s of the pump's real length: on a loaded machine a render can keep the pump
  // past its 2 s.
  EXPECT_GE(ticks, 12);
  // The bound grows with the pump's real length: a pump lasting 2500 ms allows 40 * 2500 / 2000 =
  // 50 ticks.
  EXPECT_LE(ticks, static_cast<int>(40 * pumped / 2000)) << "in " << pumped << " ms";
  // Every tick renders: two visible items per render.
  EXPECT_GE(drawsAfter - drawsBefore, static_cast<size_t>(2 * ticks));
}

TEST_F(FrameTest, RendersVisibleItemsInListOrder) {
  TestFrame frame;
  std::vector<int> once;
  Run(frame, [&](TestFrame& f) {
    f.drawn.clear();
    // A direct call renders exactly once, so once holds one pass over the item list.
    f.RenderLayeredWindow();
    once = f.drawn;
    f.EndDialog(IDOK);
  });
  EXPECT_EQ((std::vector<int>{1, 3}), once);
}

TEST_F(FrameTest, RedrawMessageSkipsWParamOneAndRestoresTheLayeredStyle) {
  TestFrame frame;
  LRESULT r1 = 0, r0 = 0;
  // 99 is a starting value that only a real count of zero can replace.
  size_t drawsOne = 99, drawsZero = 0;
  DWORD exAfterOne = 0, exAfterZero = 0;
  Run(frame, [&](TestFrame& f) {
    f.KillTimer(kTranslucentRenderTimer);  // only the messages render now
    // The layered style is removed first, so the test can see which message puts it back.
    f.ModifyStyleEx(WS_EX_LAYERED, 0);
    f.drawn.clear();
    // wParam 1 is expected to return 1 with no drawing and no layered style; wParam 0 returns 1,
    // draws the two visible items and restores WS_EX_LAYERED.
    r1 = f.SendMessage(WM_TRANSLUCENT_REDRAW, 1, 0);
    drawsOne = f.drawn.size();
    exAfterOne = f.GetExStyle();
    r0 = f.SendMessage(WM_TRANSLUCENT_REDRAW, 0, 0);
    drawsZero = f.drawn.size();
    exAfterZero = f.GetExStyle();
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(1, r1);
  EXPECT_EQ(0u, drawsOne);
  EXPECT_EQ(0u, exAfterOne & WS_EX_LAYERED);
  EXPECT_EQ(1, r0);
  EXPECT_EQ(2u, drawsZero);
  EXPECT_NE(0u, exAfterZero & WS_EX_LAYERED);
}

TEST_F(FrameTest, MinimiseAndRestoreMessages) {
  TestFrame frame;
  BOOL iconic = FALSE, iconicAfter = TRUE, visibleAfter = FALSE;
  // Starts topmost, so the check fails if the body never runs.
  DWORD exAfter = WS_EX_TOPMOST;
  LRESULT rMin = 0, rRestore = 0;
  Run(frame, [&](TestFrame& f) {
    rMin = f.SendMessage(WM_TRANSLUCENT_MINIMIZE);
    uitest::PumpFor(100);
    iconic = f.IsIconic();
    rRestore = f.SendMessage(WM_TRANSLUCENT_RESTORE);
    uitest::PumpFor(100);
    iconicAfter = f.IsIconic();
    visibleAfter = f.IsWindowVisible();
    exAfter = f.GetExStyle();
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(1, rMin);
  EXPECT_EQ(1, rRestore);
  EXPECT_TRUE(iconic);
  EXPECT_FALSE(iconicAfter);
  EXPECT_TRUE(visibleAfter);
  EXPECT_EQ(0u, exAfter & WS_EX_TOPMOST);  // brought up, not left topmost
}

TEST_F(FrameTest, CompanionOkAndCancelCloseTheFrameFirst) {
  struct Case { WPARAM command; const char* first; } cases[] = {{IDOK, "companion OK"}, {IDCANCEL, "companion Cancel"}};
  for (const Case& c : cases) {
    g_log.clear();
    // Reloaded for each case because destroying a frame frees the skin images.
    uitest::LoadSkinGlobals();
    TestFrame frame;
    INT_PTR result = Run(frame, [&](TestFrame& f) { f.Companion()->PostMessage(WM_COMMAND, c.command, 0); });
    // Both OK and Cancel end in IDCANCEL, because the frame's own close ends the modal loop.
    EXPECT_EQ(IDCANCEL, result) << "the frame's close ends it";
    EXPECT_EQ((std::vector<std::string>{c.first, "frame closed, companion shown", "companion ended"}), g_log);
  }
}

TEST_F(FrameTest, WithoutCompanionTheFrameStillRuns) {
  TestFrame frame;
  frame.withCompanion = false;
  RECT window = {};
  INT_PTR result = Run(frame, [&](TestFrame& f) {
    f.SetWindowPos(nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    f.GetWindowRect(&window);
    // 7 is a result no button gives, so it proves the body's EndDialog ended the run.
    f.EndDialog(7);
  });
  EXPECT_EQ(7, result);
  EXPECT_EQ(5, window.left);
}

TEST_F(FrameTest, DestroyingTheFrameFreesBothSkinImages) {
  {
    TestFrame frame;
    Run(frame, [](TestFrame& f) { f.EndDialog(IDOK); });
    // The images outlive the modal run and go only when the frame object is destroyed at the end
    // of this block.
    EXPECT_NE(nullptr, g_pBackgroundPng);  // still there while the object lives
  }
  EXPECT_EQ(nullptr, g_pBackgroundPng);
  EXPECT_EQ(nullptr, g_pBannerPng);
}

}  // namespace
