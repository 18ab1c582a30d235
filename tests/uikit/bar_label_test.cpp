// The progress bar's fill and the label's picture, read back from what they paint, on the test
// artwork (uniform fill images; a background whose top-left 40x40 corner is transparent).
#include <gtest/gtest.h>

#include <string>

#include "uikit/BmpProgCtrl.h"
#include "uikit/XStatic.h"
#include "uikit_test_support.h"
#include "widget_fixture.h"

namespace {

const COLORREF kFill1 = RGB(0, 200, 90), kFill2 = RGB(230, 140, 20), kBlack = RGB(0, 0, 0);

// The artwork's colour at (x, y) where it is opaque (make_skin.py's formula).
COLORREF Artwork(int x, int y) {
  return RGB(40 + x * 200 / 1023, 40 + y * 200 / 767, 90 + ((x / 32 + y / 32) % 2) * 60);
}

using WidgetTest = WidgetFixture;

struct BarCase { int a, b, pos, mode, fill; COLORREF colour; };

TEST_F(WidgetTest, BarFillsThePartOfItsWidthThatThePositionReaches) {
  CBmpProgCtrl bar;
  RECT r = {20, 20, 402, 32};  // 382 x 12, the download bar's size
  ASSERT_TRUE(bar.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 2));
  const BarCase cases[] = {
      {0, 100, 50, 1, 191, kFill1},  {0, 100, 0, 1, 0, kFill1},    {0, 100, 100, 1, 382, kFill1},
      {1, 100, 50, 1, 189, kFill1},  {1, 100, 1, 1, 0, kFill1},    {0, 3, 1, 2, 127, kFill2},
      {100, 0, 25, 2, 95, kFill2},   {0, 100, 100, 0, 0, kBlack},  {0, 100, 100, 3, 0, kBlack},
      {7, 7, 7, 1, 0, kFill1},
  };
  for (const BarCase& c : cases) {
    bar.SetRange(c.a, c.b);
    bar.SetMode(c.mode);
    ASSERT_TRUE(bar.SetPos(c.pos, L"text is never drawn"));
    uitest::Canvas canvas(382, 12, RGB(1, 2, 3));
    bar.Render(canvas.dc);
    std::string where = std::to_string(c.a) + ".." + std::to_string(c.b) + " at " + std::to_string(c.pos) +
                        " mode " + std::to_string(c.mode);
    // The fill's columns, then black. Stretching blends the picture's outermost pixels with
    // what lies outside it, so its edge rows and edge columns are only checked for being lit.
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < c.fill; ++x) {
        bool inner = y > 1 && y < 10 && x > 1 && x + 2 < c.fill;
        if (inner) ASSERT_EQ(c.colour, canvas.Pixel(x, y)) << where << " at " << x << "," << y;
        else ASSERT_NE(kBlack, canvas.Pixel(x, y)) << where << " at " << x << "," << y;
      }
      for (int x = c.fill; x < 382; ++x) ASSERT_EQ(kBlack, canvas.Pixel(x, y)) << where << " at " << x << "," << y;
    }
  }
}

TEST_F(WidgetTest, BarRefusesPositionsOutsideItsRangeAndKeepsItsPicture) {
  CBmpProgCtrl bar;
  RECT r = {20, 20, 402, 32};
  ASSERT_TRUE(bar.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 2));
  bar.SetRange(0, 100);
  bar.SetMode(1);
  ASSERT_TRUE(bar.SetPos(40, L""));
  for (int refused : {101, -1, 1000}) {
    EXPECT_FALSE(bar.SetPos(refused, L"")) << refused;
    EXPECT_EQ(40, bar.GetPos());
    uitest::Canvas canvas(382, 12, RGB(1, 2, 3));
    bar.Render(canvas.dc);
    EXPECT_EQ(kFill1, canvas.Pixel(149, 5)) << refused;  // 40% of 382: 152 columns
    EXPECT_EQ(kBlack, canvas.Pixel(152, 5)) << refused;
  }
}

// The label's picture with its text drawn again by hand: the same pixels mean the same text,
// font, weight, colour and placing.
struct LabelLook { COLORREF text, fill; const wchar_t* face; int height; BOOL bold; };

TEST_F(WidgetTest, LabelDrawsItsTextInItsFontOverTheArtworkAndItsFill) {
  const LabelLook looks[] = {
      {RGB(255, 255, 255), RGB(0, 0, 0), L"宋体", 12, FALSE},
      {RGB(234, 195, 132), RGB(255, 255, 255), L"宋体", 16, TRUE},
      {RGB(255, 0, 0), RGB(0, 0, 255), L"微软雅黑", 18, FALSE},
  };
  const wchar_t* text = L"安装 Lumora 15G";
  for (const LabelLook& look : looks) {
    CXStatic label;
    RECT r = {10, 10, 170, 40};  // straddles the artwork's transparent corner (x, y < 40)
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 3));
    label.SetTextStyle(look.text, look.fill, look.face, look.height, look.bold);

    uitest::Canvas bare(160, 30, RGB(1, 2, 3));
    label.Render(bare.dc);
    EXPECT_EQ(look.fill, bare.Pixel(5, 5)) << "the fill shows through the transparent artwork";
    EXPECT_EQ(Artwork(10 + 100, 10 + 5), bare.Pixel(100, 5)) << "the artwork at the label's own place";

    label.SetText(text);
    uitest::Canvas drawn(160, 30, RGB(1, 2, 3));
    HGDIOBJ fontBefore = GetCurrentObject(drawn.dc, OBJ_FONT);
    label.Render(drawn.dc);
    EXPECT_EQ(fontBefore, GetCurrentObject(drawn.dc, OBJ_FONT)) << "the paint context keeps its font";

    LOGFONTW lf = {};
    lf.lfHeight = look.height;
    lf.lfWeight = look.bold ? 900 : 400;
    wcscpy(lf.lfFaceName, look.face);
    HFONT font = CreateFontIndirectW(&lf);
    uitest::Canvas byHand(160, 30, RGB(1, 2, 3));
    BitBlt(byHand.dc, 0, 0, 160, 30, bare.dc, 0, 0, SRCCOPY);
    HGDIOBJ old = SelectObject(byHand.dc, font);
    SetBkMode(byHand.dc, TRANSPARENT);
    SetTextColor(byHand.dc, look.text);
    RECT c = {0, 0, 160, 30};
    DrawTextW(byHand.dc, text, -1, &c, DT_SINGLELINE | DT_VCENTER);
    SelectObject(byHand.dc, old);
    DeleteObject(font);

    int differing = 0, inked = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 160; ++x) {
        differing += byHand.Pixel(x, y) != drawn.Pixel(x, y);
        inked += bare.Pixel(x, y) != drawn.Pixel(x, y);
      }
    EXPECT_EQ(0, differing) << "height " << look.height;
    EXPECT_GT(inked, 100) << "the text is there";
    label.DestroyWindow();
  }
}

TEST_F(WidgetTest, BoldLabelsAreDrawnHeavier) {
  // (Wine's fonts make every weight from 600 up the same synthetic bold: 900 itself is not told
  // apart from 700 here, only from the regular 400.)
  uitest::Canvas regular(160, 30, RGB(1, 2, 3)), bold(160, 30, RGB(1, 2, 3));
  for (BOOL heavy : {FALSE, TRUE}) {
    CXStatic label;
    RECT r = {60, 60, 220, 90};
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 3));
    label.SetTextStyle(RGB(255, 255, 255), RGB(0, 0, 0), L"宋体", 16, heavy);
    label.SetText(L"安装 Lumora");
    label.Render(heavy ? bold.dc : regular.dc);
    label.DestroyWindow();
  }
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 160; ++x) differing += regular.Pixel(x, y) != bold.Pixel(x, y);
  EXPECT_GT(differing, 50);
}

TEST_F(WidgetTest, LabelMovedAfterItsStyleKeepsItsOldSlice) {
  CXStatic label;
  RECT r = {100, 100, 160, 120};
  ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 3));
  label.SetTextStyle(RGB(255, 255, 255), RGB(0, 0, 0), L"宋体", 12, FALSE);
  label.MoveWindow(300, 200, 60, 20);
  uitest::Canvas canvas(60, 20, RGB(1, 2, 3));
  label.Render(canvas.dc);
  EXPECT_EQ(Artwork(100 + 7, 100 + 3), canvas.Pixel(7, 3));
  label.DestroyWindow();
}

TEST_F(WidgetTest, LabelStyledBeforeItIsBoundLeavesEveryOtherWindowAlone) {
  uitest::PumpFor(100);
  ::ValidateRect(top.m_hWnd, nullptr);
  ::ValidateRect(panel.m_hWnd, nullptr);
  CXStatic label;
  label.SetTextStyle(RGB(255, 255, 255), RGB(0, 0, 0), L"宋体", 12, FALSE);
  label.SetText(L"安装");
  RECT update;
  EXPECT_FALSE(::GetUpdateRect(top.m_hWnd, &update, FALSE));
  EXPECT_FALSE(::GetUpdateRect(panel.m_hWnd, &update, FALSE));

  // Bound afterwards, it draws the look it was given.
  RECT r = {10, 10, 170, 40};
  ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, r, &panel, 3));
  uitest::Canvas canvas(160, 30, RGB(1, 2, 3));
  label.Render(canvas.dc);
  EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(5, 5)) << "the fill colour";
  label.DestroyWindow();
}

}  // namespace
