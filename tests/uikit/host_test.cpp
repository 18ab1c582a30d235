// The test host on the product's artwork, checked the way a user sees it: screenshots of the
// display, the mouse moved and clicked with xdotool.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "resource.h"

namespace {

TEST_F(HostTest, ScreenshotShowsEveryWidgetOnTheFrame) {
  KitHostFrame frame;
  Pixels shot;
  std::vector<int> hidden;
  Run(frame, [&](KitHostFrame& f) {
    KitHostPanel& p = *f.Panel();
    CWnd* widgets[] = {&p.m_btnClose, &p.m_btnMinimize, &p.m_btnInstall, &p.m_btnPause, &p.m_btnBrowse,
                       &p.m_chkAgree, &p.m_lblAgree, &p.m_lblInstallTo, &p.m_lblFreeSpace, &p.m_lblStatus,
                       &p.m_lblVerify, &p.m_lnkAgreement, &p.m_barDownload, &p.m_barExtract,
                       &p.m_gifSpinner, &p.m_htmlPortal};
    for (CWnd* w : widgets)
      if (!w->IsWindowVisible()) hidden.push_back(w->GetDlgCtrlID());
    shot = uitest::Screenshot(BuildFile("uikit_host.png"));
    f.EndDialog(IDOK);
  });
  EXPECT_TRUE(hidden.empty());
  ASSERT_EQ(1920, shot.w);
}

// The frame placed on its own: no companion centres it afterwards.
class PlacedFrame : public KitHostFrame {
public:
  CStandardDialog* CreateCompanionDialog() override { return nullptr; }
  int OnCreate(LPCREATESTRUCTW cs) override {
    ModifyStyle(0, WS_THICKFRAME);  // with the metrics below: 6 pixels a side, 29 on top
    return KitHostFrame::OnCreate(cs);
  }
};

// Border 3 and caption 22 make a sizing frame add 6 pixels to each side and 29 at the top, as
// in the classic example; the work area is this process's own. Both are put back afterwards.
class ClassicMetrics {
public:
  ClassicMetrics() {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved, &saved, 0);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &savedWork, 0);
    NONCLIENTMETRICSW m = saved;
    m.iBorderWidth = 3;
    m.iCaptionHeight = 22;
    m.iPaddedBorderWidth = 0;
    SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof m, &m, 0);
    RECT work = {0, 0, 1920, 1040};
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0);
  }
  ~ClassicMetrics() {
    SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved, &saved, 0);
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &savedWork, 0);
  }

private:
  NONCLIENTMETRICSW saved = {sizeof(NONCLIENTMETRICSW)};
  RECT savedWork = {};
};

TEST_F(HostTest, FrameIsCentredByItsCaptionedSizeAndHasTheArtworksSize) {
  RECT window = {}, adjusted = {0, 0, 1024, 768};
  {
    ClassicMetrics metrics;
    AdjustWindowRect(&adjusted, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, FALSE);
    PlacedFrame frame;
    Run(frame, [&](KitHostFrame& f) {
      f.GetWindowRect(&window);
      f.EndDialog(IDOK);
    });
  }
  ASSERT_EQ((RECT{-6, -29, 1030, 774}), adjusted) << "the metrics did not take";
  EXPECT_EQ(442, window.left);
  EXPECT_EQ(118, window.top);
  EXPECT_EQ(1024, window.right - window.left);
  EXPECT_EQ(768, window.bottom - window.top);
  // (The client area is smaller here only because this frame kept the sizing border it was
  // given for the example; the frame of the product's template has none.)
}

TEST_F(HostTest, CompanionFollowsADragOfTheFrameAndCoversItsClientArea) {
  KitHostFrame frame;
  RECT before = {}, after = {}, panel = {};
  POINT client = {};
  double keyed = 99;
  Run(frame, [&](KitHostFrame& f) {
    f.GetWindowRect(&before);
    // A point of the sky: the panel paints it black, so the press reaches the frame beneath.
    POINT grab = {before.left + 300, before.top + 150};
    POINT drop = {grab.x + 120, grab.y + 60};
    ASSERT_TRUE(uitest::MouseTo(grab.x, grab.y));
    uitest::Xdo("mousedown 1 sleep 0.1 mousemove " + std::to_string(grab.x + 40) + " " +
                std::to_string(grab.y + 20) + " sleep 0.1 mousemove " + At(drop) + " sleep 0.1 mouseup 1");
    uitest::PumpUntil([&] { RECT r = uitest::ScreenRect(f.m_hWnd); return r.left != before.left; }, 3000);
    uitest::PumpFor(200);
    f.GetWindowRect(&after);
    f.Panel()->GetWindowRect(&panel);
    f.ClientToScreen(&client);
    // At its new place, the panel still shows the artwork through its black pixels.
    Pixels shot = uitest::Screenshot();
    keyed = Diff(shot, POINT{after.left, after.top}, Artwork(300, 140, 150, 90), 300, 140);
    f.EndDialog(IDOK);
  });
  EXPECT_EQ(before.left + 120, after.left);
  EXPECT_EQ(before.top + 60, after.top);
  EXPECT_EQ((RECT{client.x, client.y, client.x + 1024, client.y + 768}), panel);
  EXPECT_LT(keyed, 3.0);
}

TEST_F(HostTest, PixelsThePanelPaintsBlackShowTheFramesArtwork) {
  KitHostFrame frame;
  Pixels shot;
  POINT origin = {};
  Run(frame, [&](KitHostFrame& f) {
    f.ClientToScreen(&origin);
    shot = uitest::Screenshot();
    f.EndDialog(IDOK);
  });
  // Blocks where the panel paints pure black (sky, castle, the console bar's empty middle, the
  // unfilled part of the download bar) and where it paints its own pictures (install button).
  // All of them lie where the artwork is opaque (its soft edges are drawn opaque without a
  // compositor, so only opaque pixels compare exactly).
  struct Block { int x, y, w, h; } black[] = {{300, 140, 150, 90}, {160, 260, 90, 180}, {700, 150, 140, 60},
                                               {830, 400, 40, 100}, {640, 575, 140, 8}, {420, 690, 280, 6}};
  for (const Block& b : black)
    EXPECT_LT(Diff(shot, origin, Artwork(b.x, b.y, b.w, b.h), b.x, b.y), 2.0) << "black at " << b.x << "," << b.y;
  Pixels install = OnArtwork(uitest::PngResource(IDB_INSTALL), 510, 615);
  EXPECT_LT(Diff(shot, origin, install, 510, 615), 3.0);
  EXPECT_GT(Diff(shot, origin, Artwork(510, 615, install.w, install.h), 510, 615), 10.0)
      << "the button's own pixels are not keyed away";
}

}  // namespace
