// Skin images, progress arithmetic, placements and GIF frame data: no window needed.
#include <gtest/gtest.h>

#include "uikit/BmpProgCtrl.h"
#include "uikit/DlgMessageBox.h"
#include "uikit/GdiPlusPngResource.h"
#include "uikit/GifControl.h"
#include "uikit/TranslucentDialog.h"
#include "uikit_test_support.h"

namespace {

class SkinUnits : public ::testing::Test {
protected:
  void SetUp() override { uitest::EnsureGdiplus(); }
};

TEST_F(SkinUnits, LoadReadsThePngResourceAndReplacesTheHeldImage) {
  CGdiPlusPngResource png;
  ASSERT_TRUE(png.Load(6038, L"PNG", nullptr));
  EXPECT_EQ(1024u, png.GetWidth());
  EXPECT_EQ(768u, png.GetHeight());
  EXPECT_NE(nullptr, png.m_hBuffer);  // the bytes stay while the image is held
  ASSERT_TRUE(png.Load(6071, L"PNG", nullptr));
  EXPECT_EQ(380u, png.GetWidth());
  EXPECT_EQ(10u, png.GetHeight());
}

TEST_F(SkinUnits, FailedLoadsLeaveTheHolderEmpty) {
  struct Case { UINT id; const wchar_t* type; } cases[] = {
      {4242, L"PNG"},  // no such resource
      {7001, L"PNG"},  // a GIF id asked as PNG: no such PNG
      {156, L"PNG"},   // a dialog id
  };
  for (const Case& c : cases) {
    CGdiPlusPngResource png;
    ASSERT_TRUE(png.Load(6038, L"PNG", nullptr));
    EXPECT_FALSE(png.Load(c.id, c.type, nullptr)) << c.id;
    EXPECT_EQ(nullptr, png.m_pImage) << c.id;
    EXPECT_EQ(nullptr, png.m_hBuffer) << c.id;
    EXPECT_EQ(0u, png.GetWidth());
  }
}

TEST_F(SkinUnits, UndecodableBytesAreRefused) {
  // A dialog template is a resource, but not a picture.
  CGdiPlusPngResource png;
  ASSERT_NE(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(156), MAKEINTRESOURCEW(5)));
  EXPECT_FALSE(png.Load(156, MAKEINTRESOURCEW(5), nullptr));  // the frame's RT_DIALOG bytes
  EXPECT_EQ(nullptr, png.m_pImage);
  EXPECT_EQ(nullptr, png.m_hBuffer);
}

TEST_F(SkinUnits, FillWidthOverRangesAndPositions) {
  struct Case { int low, high, pos, width, fill; } cases[] = {
      {0, 100, 50, 382, 191},  {0, 100, 0, 382, 0},    {0, 100, 100, 382, 382},
      {1, 100, 50, 380, 188},  {1, 100, 1, 380, 0},    {0, 100, 1, 382, 3},
      {0, 100, 99, 382, 378},  {5, 5, 5, 382, 0},      {0, 3, 1, 10, 3},
      {-50, 50, 0, 100, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.fill, CBmpProgCtrl::FillWidth(c.pos, c.low, c.high, c.width))
        << c.low << ".." << c.high << " at " << c.pos;
}

TEST_F(SkinUnits, SetPosRefusesPositionsOutsideTheRange) {
  CBmpProgCtrl bar;
  EXPECT_EQ(0, bar.GetPos());
  EXPECT_FALSE(bar.SetPos(0, L"x"));  // the range starts as 1..100
  EXPECT_TRUE(bar.SetPos(1, L"x"));
  bar.SetRange(100, 0);  // given the wrong way round
  EXPECT_TRUE(bar.SetPos(0, L""));
  EXPECT_TRUE(bar.SetPos(100, L""));
  EXPECT_EQ(100, bar.GetPos());
  EXPECT_FALSE(bar.SetPos(101, L""));
  EXPECT_FALSE(bar.SetPos(-1, L""));
  EXPECT_EQ(100, bar.GetPos());
  bar.SetRange(7, 7);
  EXPECT_FALSE(bar.SetPos(6, L""));
  EXPECT_TRUE(bar.SetPos(7, L""));
}

TEST_F(SkinUnits, FramePlacementCentresTheCaptionedSizeInTheWorkArea) {
  // A 1024x768 picture whose caption style adds 6 pixels on each side and 29 at the top.
  RECT adjusted = {-6, -29, 1030, 774};
  RECT work = {0, 0, 1920, 1040};
  POINT p = CTranslucentDialog::CentredOrigin(adjusted, work);
  EXPECT_EQ(442, p.x);
  EXPECT_EQ(118, p.y);
  RECT offsetWork = {100, 50, 1380, 850};  // an odd difference truncates toward zero
  p = CTranslucentDialog::CentredOrigin(RECT{0, 0, 1001, 601}, offsetWork);
  EXPECT_EQ(100 + 139, p.x);
  EXPECT_EQ(50 + 99, p.y);
}

TEST_F(SkinUnits, MessageBoxSitsCentredFiftyPixelsBelowItsOwner) {
  POINT p = CDlgMessageBox::PlaceOnOwner(RECT{100, 100, 1124, 868}, 362, 194);
  EXPECT_EQ(431, p.x);
  EXPECT_EQ(437, p.y);
}

TEST_F(SkinUnits, GifFramesAndDelaysComeFromTheFile) {
  struct Case { UINT id; UINT frames; std::vector<UINT> delaysMs; } cases[] = {
      {7001, 3, {100, 500, 200}},
      {7002, 1, {}},  // Wine's GDI+ lists no delay for a still image
      {6082, 16, std::vector<UINT>(16, 100)},
  };
  for (const Case& c : cases) {
    CGifControl gif;
    ASSERT_TRUE(gif.Load(c.id, L"GIF", nullptr)) << c.id;
    EXPECT_EQ(c.frames, gif.GetFrameCount()) << c.id;
    for (size_t i = 0; i < c.delaysMs.size(); ++i)
      EXPECT_EQ(c.delaysMs[i], gif.GetFrameDelayMs(static_cast<UINT>(i))) << c.id;
    EXPECT_EQ(0u, gif.GetFrameDelayMs(c.frames)) << "past the end of the list";
  }
  CGifControl missing;
  EXPECT_FALSE(missing.Load(4242, L"GIF", nullptr));
  EXPECT_EQ(0u, missing.GetFrameCount());
}

}  // namespace
