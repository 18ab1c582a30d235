// Shared support of the widget kit's tests: GDI+, the skin globals, message pumping, pixels.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>

#include "framework/Afx.h"
#include "message_pump.h"

namespace uitest {

// Starts GDI+ once for the process (the application does it at start-up).
void EnsureGdiplus();
// Loads the two global skin images as the application does before the frame exists.
void LoadSkinGlobals();
using ::PumpFor;
using ::PumpUntil;
// Colour of a pixel of a window's client area as the window has painted it.
COLORREF ClientPixel(HWND hwnd, int x, int y);
// Renders into a fresh 32-bit bitmap of w x h (pre-filled with fill) and returns the pixel reader.
struct Canvas {
  Canvas(int w, int h, COLORREF fill);
  ~Canvas();
  HDC dc;
  COLORREF Pixel(int x, int y) const { return GetPixel(dc, x, y); }
  int w, h;

private:
  HBITMAP bmp;
  HGDIOBJ old;
};

}  // namespace uitest

namespace uitest {

// Runs a dialog modally; body runs inside its loop once it exists and should end it. A dialog
// still running after limitMs is ended with -99, so a broken test fails instead of hanging.
INT_PTR RunModal(CDialog& dialog, const std::function<void()>& body, UINT limitMs = 30000);

}  // namespace uitest
