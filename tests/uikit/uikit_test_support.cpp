// Shared support of the widget kit's tests.
#include "uikit_test_support.h"

#include <objidl.h>
#include <gdiplus.h>

#include "uikit/SkinIds.h"
#include "uikit/SkinImages.h"

namespace uitest {

void EnsureGdiplus() {
  // The token is nonzero only after a start-up that set it. It is never passed to GdiplusShutdown,
  // so GDI+ stays up for the rest of the process.
  static ULONG_PTR token = 0;
  if (token) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

void LoadSkinGlobals() {
  EnsureGdiplus();
  // Deleting the previous images first lets every fixture SetUp call this again without piling up
  // copies. The load results are not checked.
  delete g_pBackgroundPng;
  delete g_pBannerPng;
  g_pBackgroundPng = new CGdiPlusPngResource;
  g_pBackgroundPng->Load(kPngBackground, L"PNG", nullptr);
  g_pBannerPng = new CGdiPlusPngResource;
  g_pBannerPng->Load(kPngBanner, L"PNG", nullptr);
}

COLORREF ClientPixel(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

Canvas::Canvas(int width, int height, COLORREF fill) : w(width), h(height) {
  HDC screen = GetDC(nullptr);
  dc = CreateCompatibleDC(screen);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so Pixel(x, 0) reads the top row.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  bmp = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // The previous bitmap is kept so the destructor can select it back before deleting the DIB.
  old = SelectObject(dc, bmp);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT r = {0, 0, w, h};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace uitest

namespace uitest {

namespace {
CDialog* g_modal = nullptr;
// The timer kills itself first, so it ends at most one dialog.
void CALLBACK EndHungDialog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_modal) g_modal->EndDialog(-99);
}
}  // namespace

INT_PTR RunModal(CDialog& dialog, const std::function<void()>& body, UINT limitMs) {
  // The body is posted before DoModal, so it runs only once the dialog's own loop is pumping.
  CUiThread::Post(body);
  // The outer dialog is restored afterwards. A watchdog firing during a nested run ends only the
  // innermost dialog.
  CDialog* outer = g_modal;  // a dialog run from inside another's loop
  g_modal = &dialog;
  UINT_PTR dog = SetTimer(nullptr, 0, limitMs, &EndHungDialog);
  INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, dog);
  g_modal = outer;
  return result;
}

}  // namespace uitest
