// CBmpProgCtrl: range, position and the double-buffered paint of the fill.
#include "uikit/BmpProgCtrl.h"

#include "framework/MemDC.h"
#include "uikit/SkinIds.h"

CBmpProgCtrl::CBmpProgCtrl()
    : m_pFill1(new CGdiPlusPngResource), m_pFill2(new CGdiPlusPngResource) {
  m_pFill1->Load(kPngProgressFill1, L"PNG", nullptr);
  m_pFill2->Load(kPngProgressFill2, L"PNG", nullptr);
}

CBmpProgCtrl::~CBmpProgCtrl() {
  delete m_pFill1;
  delete m_pFill2;
}

// The arguments are sorted, so SetRange(100, 0) gives low 0 and high 100.
void CBmpProgCtrl::SetRange(int a, int b) {
  if (!AfxCheckWindowThread(m_hWnd, "CBmpProgCtrl::SetRange")) return;
  m_nLow = a < b ? a : b;
  m_nHigh = a < b ? b : a;
}

bool CBmpProgCtrl::SetPos(int pos, const CString& text) {
  if (!AfxCheckWindowThread(m_hWnd, "CBmpProgCtrl::SetPos")) return false;
  // Both ends are inclusive. After SetRange(7, 7) only 7 is accepted.
  if (pos < m_nLow || pos > m_nHigh) return false;
  m_nPos = pos;
  m_strText = text;
  // Without a window only the state changes.
  if (m_hWnd) Invalidate(FALSE);
  return true;
}

void CBmpProgCtrl::SetMode(int mode) {
  if (AfxCheckWindowThread(m_hWnd, "CBmpProgCtrl::SetMode")) m_nMode = mode;
}

// The fraction is truncated toward zero. For example, low 1, high 100, pos 50 over 380 pixels
// gives 49 / 99 * 380 = 188.08, so 188. Low -50, high 50, pos 0 over 100 gives 50.
int CBmpProgCtrl::FillWidth(int pos, int low, int high, int barWidth) {
  // An empty range returns 0 rather than divide by zero.
  if (high == low) return 0;
  return static_cast<int>(static_cast<double>(pos - low) / (high - low) * barWidth);
}

void CBmpProgCtrl::Render(HDC dc) {
  RECT c;
  GetClientRect(&c);
  // The bar rectangle is refreshed only in modes 1 and 2. In any other mode no image is chosen, so
  // a stale rectangle draws nothing.
  if (m_nMode == 1 || m_nMode == 2) m_rcBar = c;
  CMemDC mem(dc, c);
  PatBlt(mem, 0, 0, c.right - c.left, c.bottom - c.top, BLACKNESS);  // unfilled: transparent under the colour key
  Gdiplus::Graphics graphics(mem);
  int fill = FillWidth(m_nPos, m_nLow, m_nHigh, m_rcBar.right - m_rcBar.left);
  CGdiPlusPngResource* image = m_nMode == 1 ? m_pFill1 : m_nMode == 2 ? m_pFill2 : nullptr;
  if (fill > 0 && image && image->m_pImage) {
    // The whole fill image is stretched into the done width rather than cropped to it.
    Gdiplus::Rect to(0, 0, fill, m_rcBar.bottom - m_rcBar.top);
    graphics.DrawImage(image->m_pImage, to, 0, 0, image->GetWidth(), image->GetHeight(),
                       Gdiplus::UnitPixel);
  }
}

void CBmpProgCtrl::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  Render(dc);
  EndPaint(m_hWnd, &ps);
}

// Returning FALSE skips the erase, because Render paints every pixel of the client area.
BOOL CBmpProgCtrl::OnEraseBkgnd(HDC) { return FALSE; }
