// The host's controls used with the mouse and the keyboard: image button faces on screen, the
// check box's messages, the link's click, the message box and the page view's input filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host_fixture.h"

#include <commctrl.h>

#include "resource.h"
#include "test_paths.h"
#include "uikit/DlgMessageBox.h"

namespace {

TEST_F(HostTest, ImageButtonShowsItsFaceForNormalHoverPressedAndDisabled) {
  const int x = 510, y = 615;  // the install button's place
  const Pixels faces[3] = {OnArtwork(uitest::PngResource(6051), x, y), OnArtwork(uitest::PngResource(6054), x, y),
                           OnArtwork(uitest::PngResource(6052), x, y)};
  const char* names[3] = {"normal", "hover", "pressed"};
  struct Look { const char* step; int face; double diff[3]; };
  std::vector<Look> looks;
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    POINT origin = {};
    f.ClientToScreen(&origin);
    CTButton& button = f.Panel()->m_btnInstall;
    POINT c = Centre(button.m_hWnd);
    // Screenshots until the expected face shows (bounded): hover waits for the 10 ms poll.
    auto look = [&](const char* step, int face) {
      Look l = {step, face, {}};
      DWORD start = GetTickCount();
      do {
        Pixels shot = uitest::Screenshot();
        for (int i = 0; i < 3; ++i) l.diff[i] = Diff(shot, origin, faces[i], x, y);
      } while (l.diff[face] >= 3.0 && GetTickCount() - start < 3000);
      looks.push_back(l);
    };
    look("never touched", 0);
    uitest::MouseTo(c.x, c.y);
    look("cursor over it", 1);
    uitest::Xdo("mousedown 1");
    look("button held", 2);
    uitest::Xdo("mouseup 1");
    look("released over it", 2);
    uitest::MouseTo(2, 2);
    look("cursor gone", 0);
    button.EnableWindow(FALSE);
    look("disabled", 2);
    f.EndDialog(IDOK);
  });
  ASSERT_EQ(6u, looks.size());
  for (const Look& l : looks) {
    EXPECT_LT(l.diff[l.face], 3.0) << l.step << ": not the " << names[l.face] << " face";
    for (int i = 0; i < 3; ++i)
      if (i != l.face) {
        EXPECT_GT(l.diff[i], l.diff[l.face] + 3.0) << l.step << ": looks like " << names[i];
      }
  }
}

// The tooltip that holds tool 1 of a button, and that tool's text (the tooltip is a popup, so
// its owner is the button's top-level window, not the button).
struct ToolTipSearch { HWND button, found; wchar_t text[80]; };
BOOL CALLBACK FindToolTip(HWND h, LPARAM p) {
  ToolTipSearch* s = reinterpret_cast<ToolTipSearch*>(p);
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  TTTOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = s->button;
  info.uId = 1;
  info.lpszText = s->text;
  if (wcscmp(cls, TOOLTIPS_CLASSW) == 0 && SendMessageW(h, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) {
    SendMessageW(h, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    s->found = h;
  }
  return s->found == nullptr;
}
ToolTipSearch ToolTipOf(HWND button) {
  ToolTipSearch s = {button, nullptr, {}};
  EnumThreadWindows(GetCurrentThreadId(), FindToolTip, reinterpret_cast<LPARAM>(&s));
  return s;
}

TEST_F(HostTest, ToolTipKeepsOneToolAndTakesTheLastText) {
  LRESULT tools = 0;
  ToolTipSearch before = {}, after = {};
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    CTButton& button = f.Panel()->m_btnMinimize;
    button.SetToolTip(nullptr, TRUE);  // ignored
    before = ToolTipOf(button.m_hWnd);
    button.SetToolTip(L"最小化", TRUE);
    button.SetToolTip(L"缩到任务栏", TRUE);
    after = ToolTipOf(button.m_hWnd);
    tools = after.found ? SendMessageW(after.found, TTM_GETTOOLCOUNT, 0, 0) : -1;
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(nullptr, before.found) << "a null text adds no tool";
  EXPECT_EQ(1, tools);
  EXPECT_STREQ(L"缩到任务栏", after.text);
}

TEST_F(HostTest, CheckBoxChangesOnlyThroughSetCheckAndAnswersBmGetState) {
  struct Step { const char* what; std::function<void(CCheckButton&)> act; int state; } steps[] = {
      {"laid out ticked", [](CCheckButton&) {}, 1},
      {"BM_SETCHECK 0", [](CCheckButton& c) { c.SendMessage(BM_SETCHECK, BST_UNCHECKED); }, 1},
      {"SetCheck 0", [](CCheckButton& c) { c.SetCheck(0); }, 0},
      {"BM_SETCHECK 1", [](CCheckButton& c) { c.SendMessage(BM_SETCHECK, BST_CHECKED); }, 0},
      {"SetCheck 2", [](CCheckButton& c) { c.SetCheck(2); }, 0},
      {"SetCheck 1", [](CCheckButton& c) { c.SetCheck(1); }, 1},
  };
  std::vector<std::pair<LRESULT, int>> seen;
  Pixels shotOff, shotOn;
  POINT origin = {};
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    f.ClientToScreen(&origin);
    CCheckButton& box = f.Panel()->m_chkAgree;
    for (Step& s : steps) {
      s.act(box);
      seen.push_back({box.SendMessage(BM_GETSTATE), box.GetCheck()});
    }
    box.SetCheck(0);
    uitest::PumpFor(100);
    shotOff = uitest::Screenshot();
    box.SetCheck(1);
    uitest::PumpFor(100);
    shotOn = uitest::Screenshot();
    f.EndDialog(IDOK);
  });
  ASSERT_EQ(6u, seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(steps[i].state, seen[i].first) << steps[i].what;
    EXPECT_EQ(steps[i].state, seen[i].second) << steps[i].what;
  }
  // The mark over the panel's own black behind the box (black then shows the artwork).
  auto black = [](int, int) { return 0xFF000000u; };
  Pixels off = OnPanel(uitest::PngResource(kPngCheckOff), 505, 660, black);
  Pixels on = OnPanel(uitest::PngResource(kPngCheckOn), 505, 660, black);
  EXPECT_LT(Diff(shotOff, origin, off, 505, 660), 3.0);
  EXPECT_LT(Diff(shotOn, origin, on, 505, 660), 3.0);
  EXPECT_GT(Diff(shotOn, origin, off, 505, 660), 10.0);
}

using rvtest::BrowserLog;

// The page opens through the desktop shell, as the signed-in user: the browser stand-in records
// no opener, though this program's environment names one (RV_PAGE_OPENER) that a browser it
// started itself would inherit.
TEST_F(HostTest, LinkOpensItsPageOnceOnAClickThroughTheDesktopShellAndSendsTheDialogNoClick) {
  ASSERT_FALSE(rvtest::OpenedByThisProgram().empty()) << "run through ctest, which names the program";
  const size_t logBefore = BrowserLog().size();
  // Other test programs open pages through the same browser stand-in meanwhile: only the lines of
  // this link's page logged since the test began, and none that another program opened, count.
  auto linkLines = [&] {
    std::string log = BrowserLog().substr(logBefore), kept;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
      end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(at, end - at);
      size_t by = line.find(" opened-by=");
      bool another = by != std::string::npos && line.substr(by + 11) != rvtest::OpenedByThisProgram();
      if (line.find("/reg/xieyi.shtml") != std::string::npos && !another) kept += line + "\n";
    }
    return kept;
  };
  std::vector<UINT> clicks, keyClicks;
  std::string opened, openedByKey;
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    KitHostPanel& p = *f.Panel();
    POINT link = Centre(p.m_lnkAgreement.m_hWnd), box = Centre(p.m_chkAgree.m_hWnd);
    // Pressed on the link but released away from it: no page.
    uitest::MouseTo(link.x, link.y);
    uitest::Xdo("mousedown 1 sleep 0.1 mousemove " + std::to_string(link.x) + " " + std::to_string(link.y + 60) +
                " sleep 0.1 mouseup 1");
    // A click on it: the page.
    uitest::MouseTo(link.x, link.y);
    uitest::Xdo("click 1");
    uitest::PumpUntil([&] { return !linkLines().empty(); }, 30000);
    // The next click goes to the check box: the link gave the mouse back.
    uitest::MouseTo(box.x, box.y);
    uitest::Xdo("click 1");
    uitest::PumpUntil([&] { return std::count(p.m_clicks.begin(), p.m_clicks.end(), IDC_AGREE_CHECK) > 0; });
    opened = linkLines();
    clicks = p.m_clicks;
    // Space on the focused link is a click for the dialog, and opens no page.
    p.m_clicks.clear();
    p.m_lnkAgreement.SetFocus();
    p.m_lnkAgreement.PostMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
    p.m_lnkAgreement.PostMessage(WM_KEYUP, VK_SPACE, 0xC0390001);
    uitest::PumpUntil([&] { return !p.m_clicks.empty(); }, 2000);
    uitest::PumpFor(300);
    keyClicks = p.m_clicks;
    openedByKey = linkLines().substr(opened.size());
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(1, std::count(opened.begin(), opened.end(), '\n')) << opened;
  EXPECT_NE(std::string::npos, opened.find("/reg/xieyi.shtml\n")) << opened;
  EXPECT_EQ(0, std::count(clicks.begin(), clicks.end(), IDC_AGREEMENT));
  EXPECT_EQ(1, std::count(clicks.begin(), clicks.end(), IDC_AGREE_CHECK));
  EXPECT_EQ(std::vector<UINT>{IDC_AGREEMENT}, keyClicks);
  EXPECT_EQ("", openedByKey);
}

TEST_F(HostTest, MessageBoxSitsBelowTheOwnersCentreAndAnswersOnlyItsButtons) {
  struct Case { int button; INT_PTR answer; } cases[] = {
      {CDlgMessageBox::kConfirmId, IDOK}, {CDlgMessageBox::kCancelId, IDCANCEL}, {CDlgMessageBox::kCloseId, IDCANCEL}};
  struct Seen { INT_PTR answer; RECT owner, box; bool openAfterKeys; };
  std::vector<Seen> seen;
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    for (const Case& c : cases) {
      CDlgMessageBox box(f.Panel());
      f.Panel()->GetWindowRect(&box.m_rcOwner);
      box.m_strMessage = L"游戏正在下载中，确定要退出吗？";
      Seen s = {0, box.m_rcOwner, {}, false};
      s.answer = uitest::RunModal(box, [&] {
        uitest::PumpUntil([&] { return box.IsWindowVisible() != FALSE; });
        uitest::PumpFor(200);
        box.GetWindowRect(&s.box);
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
          HWND target = GetFocus() ? GetFocus() : box.m_hWnd;
          PostMessageW(target, WM_KEYDOWN, key, 1);
          PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        }
        uitest::PumpFor(200);
        s.openAfterKeys = box.IsWindowVisible() != FALSE;
        if (c.button == CDlgMessageBox::kConfirmId) uitest::Screenshot(BuildFile("uikit_host_box.png"));
        POINT at = Centre(::GetDlgItem(box.m_hWnd, c.button));
        uitest::MouseTo(at.x, at.y);
        uitest::Xdo("click 1");
      });
      seen.push_back(s);
    }
    f.EndDialog(IDOK);
  });
  ASSERT_EQ(3u, seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    const RECT& o = seen[i].owner;
    int x = o.left + (o.right - o.left - 362) / 2, y = o.top + (o.bottom - o.top - 194) / 2 + 50;
    EXPECT_EQ((RECT{x, y, x + 362, y + 194}), seen[i].box);
    EXPECT_TRUE(seen[i].openAfterKeys) << "Enter or Escape closed it";
    EXPECT_EQ(cases[i].answer, seen[i].answer) << "button " << cases[i].button;
  }
}

// Stands in for the browser's inner windows: records what reaches it.
class InnerWindow : public CWnd {
public:
  std::vector<UINT> received;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_KEYFIRST && message <= WM_MOUSELAST) received.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(HostTest, PageViewKeepsKeysAndTheRightButtonFromThePage) {
  const UINT sent[] = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_LBUTTONDOWN};
  std::vector<UINT> received;
  KitHostFrame frame;
  Run(frame, [&](KitHostFrame& f) {
    InnerWindow inner;
    RECT r = {10, 10, 110, 60};
    ASSERT_TRUE(inner.Create(nullptr, L"inner", WS_CHILD | WS_VISIBLE, r, &f.Panel()->m_htmlPortal, 1));
    for (UINT m : sent) inner.PostMessage(m, m == WM_CHAR ? 'a' : (m == WM_KEYDOWN || m == WM_KEYUP) ? 'A' : 0, 0);
    uitest::PumpFor(200);
    received = inner.received;
    inner.DestroyWindow();
    f.EndDialog(IDOK);
  });
  EXPECT_EQ((std::vector<UINT>{WM_CHAR, WM_KEYUP, WM_LBUTTONDOWN}), received);
}

}  // namespace
