// The test host's panel picture: black (transparent under the colour key) with the product's
// logo, age badge and bar track drawn where the installer draws them.
#include "KitHost.h"
#include "framework/MemDC.h"
#include "resource.h"

void KitHostPanel::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT c;
  GetClientRect(&c);
  {
    CMemDC mem(dc, c);
    PatBlt(mem, 0, 0, c.right, c.bottom, BLACKNESS);
    Gdiplus::Graphics graphics(mem);
    struct Picture { UINT id; int x, y; } pictures[] = {
        {IDB_LOGO, 180, 500}, {IDB_AGE_BADGE, 750, 610}, {IDB_BAR_TRACK, 410, 572}};
    for (const Picture& p : pictures) {
      CGdiPlusPngResource png;
      if (png.Load(p.id, L"PNG", nullptr))
        graphics.DrawImage(png.m_pImage, p.x, p.y, static_cast<int>(png.GetWidth()),
                           static_cast<int>(png.GetHeight()));
    }
  }
  EndPaint(m_hWnd, &ps);
}

BOOL KitHostPanel::OnEraseBkgnd(HDC) { return FALSE; }
