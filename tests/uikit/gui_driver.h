// Driving the display from a test: Linux tools (xdotool, ImageMagick's import) started from
// Wine, screenshots and PNG resources read back as pixels, and the colour arithmetic to check them.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

// Runs a Linux shell command and waits for it, pumping this thread's messages meanwhile so that
// the test's windows answer what the command does to them. Its exit status; -1 when it did not
// end within timeoutMs. (Wine hands out no waitable handle for a Linux process.)
int RunNative(const std::string& command, DWORD timeoutMs = 10000);
// xdotool with these arguments, e.g. "mousemove --sync 10 20 click 1"; true when it succeeded.
bool Xdo(const std::string& args);
// Moves the pointer with xdotool and waits until this process sees it there.
bool MouseTo(int x, int y);

// Pixels of a picture as 0xAARRGGBB with straight alpha; empty when it could not be read.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * w + x]; }
};
// The whole X screen as it is now (import of the root window); also kept as savePath (a Linux
// path) when one is given.
Pixels Screenshot(const std::string& savePath = "");
// A "PNG" resource of the executable, decoded.
Pixels PngResource(UINT id);

// top drawn over bottom (straight alpha, bottom taken as opaque): an opaque colour.
uint32_t Over(uint32_t top, uint32_t bottom);
// The largest difference of one colour channel between two colours (alpha ignored).
int ChannelDiff(uint32_t a, uint32_t b);
// The mean of ChannelDiff over a w x h block of a at (ax, ay) and of b at (bx, by).
double MeanDiff(const Pixels& a, int ax, int ay, const Pixels& b, int bx, int by, int w, int h);

// The screen rectangle of a window.
RECT ScreenRect(HWND hwnd);

}  // namespace uitest

// Rectangles compared and printed as such in test expectations.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
