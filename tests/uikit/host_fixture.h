// The fixture of the test host's GUI tests: the host run modally, and what the screen should
// show of the product's pictures on it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "KitHost.h"
#include "gui_driver.h"
#include "uikit/SkinIds.h"
#include "uikit_test_support.h"

using uitest::Pixels;

inline std::string BuildFile(const std::string& name) { return std::string(std::getenv("RV_BUILD_DIR")) + "/" + name; }

inline std::string At(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

inline POINT Centre(HWND hwnd) {
  RECT r = uitest::ScreenRect(hwnd);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class HostTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    ASSERT_TRUE(AfxEnableControlContainer());
    uitest::LoadSkinGlobals();
    art = uitest::PngResource(kPngBackground);
    ASSERT_EQ(1024, art.w);
    ASSERT_TRUE(uitest::MouseTo(2, 2));  // the cursor over none of the widgets
  }
  // Runs the host; body runs once the panel is shown, placed and painted.
  INT_PTR Run(KitHostFrame& frame, const std::function<void(KitHostFrame&)>& body) {
    return uitest::RunModal(frame, [&] {
      uitest::PumpUntil([&] {
        return frame.IsWindowVisible() && (!frame.Panel() || frame.Panel()->IsWindowVisible());
      });
      uitest::PumpFor(300);  // a few renders and paints
      body(frame);
    });
  }
  // What the screen shows of picture `top` drawn at (x, y) of the panel over `under`: black
  // results are transparent under the colour key and show the frame's artwork instead.
  Pixels OnPanel(const Pixels& top, int x, int y, const std::function<uint32_t(int, int)>& under) const {
    Pixels out = top;
    for (int j = 0; j < top.h; ++j)
      for (int i = 0; i < top.w; ++i) {
        uint32_t c = uitest::Over(top.At(i, j), under(x + i, y + j));
        out.argb[static_cast<size_t>(j) * top.w + i] = (c & 0xFFFFFF) ? c : art.At(x + i, y + j);
      }
    return out;
  }
  Pixels OnArtwork(const Pixels& top, int x, int y) const {
    return OnPanel(top, x, y, [this](int i, int j) { return art.At(i, j); });
  }
  // Mean difference between the screen and `expected` placed at (x, y) of the frame at `frame`.
  static double Diff(const Pixels& screen, POINT frame, const Pixels& expected, int x, int y) {
    return uitest::MeanDiff(screen, frame.x + x, frame.y + y, expected, 0, 0, expected.w, expected.h);
  }
  // The artwork's own pixels in a block.
  Pixels Artwork(int x, int y, int w, int h) const {
    Pixels piece;
    piece.w = w;
    piece.h = h;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) piece.argb.push_back(art.At(x + i, y + j));
    return piece;
  }

  Pixels art;
};
