// CTranslucentDialog::RenderLayeredWindow: artwork and render items pushed with per-pixel alpha.
#include "uikit/SkinImages.h"
#include "uikit/TranslucentDialog.h"

#include <cstring>

namespace {

// The signature of UpdateLayeredWindow, which is looked up by name in User32 for each render.
typedef BOOL(WINAPI* UpdateLayeredFn)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                      BLENDFUNCTION*, DWORD);

}  // namespace

void CTranslucentDialog::RenderLayeredWindow() {
  Invalidate(TRUE);
  // The size comes from the background artwork, not from the window, so g_pBackgroundPng must
  // already exist.
  int w = static_cast<int>(g_pBackgroundPng->GetWidth());
  int h = static_cast<int>(g_pBackgroundPng->GetHeight());
  // UpdateLayeredWindow only works on a window with WS_EX_LAYERED.
  if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);

  HDC screen = GetDC();
  HDC mem = CreateCompatibleDC(screen);
  RECT wr;
  GetWindowRect(&wr);
  POINT dst = {wr.left, wr.top};

  BITMAPINFO bmi;
  memset(&bmi, 0, sizeof bmi);
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = h;  // bottom-up rows
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  // Rows are padded to 4 bytes. For w = 1024: (32768 + 31) / 8 = 4099, and & ~3 gives 4096 bytes
  // per row, times h.
  bmi.bmiHeader.biSizeImage = ((w * 32 + 31) / 8 & ~3) * h;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    memset(bits, 0, static_cast<size_t>(4) * w * h);  // every pixel transparent black
    HGDIOBJ old = SelectObject(mem, dib);
    {
      Gdiplus::Graphics graphics(mem);
      // The artwork is drawn first, then each visible item over it in list order.
      graphics.DrawImage(g_pBackgroundPng->m_pImage, 0, 0, w, h);
      for (CRenderItem* item : m_renderItems)
        if (item && item->m_bVisible) item->Draw(graphics);
      if (HMODULE user32 = LoadLibraryW(L"User32.DLL")) {
        auto update =
            reinterpret_cast<UpdateLayeredFn>(GetProcAddress(user32, "UpdateLayeredWindow"));
        SIZE size = {w, h};
        POINT src = {0, 0};
        // ULW_ALPHA with m_blend uses each pixel's own alpha at full constant alpha, and the
        // colour key 0 is not used; dst keeps the window where it is.
        if (update) update(m_hWnd, screen, &dst, &size, mem, &src, 0, &m_blend, ULW_ALPHA);
        FreeLibrary(user32);
      }
    }
    // The DIB is put back out of the memory DC before it is deleted; the inner scope has already
    // destroyed the Graphics object.
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(screen);
}
