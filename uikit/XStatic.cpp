// CXStatic: the slice of the artwork, the fill colour and the one-line text.
#include "uikit/XStatic.h"

#include "framework/MemDC.h"
#include "uikit/SkinImages.h"

void CXStatic::SetTextStyle(COLORREF textColour, COLORREF fillColour, const CString& fontFace,
                            int fontHeight, BOOL bold) {
  if (!AfxCheckWindowThread(m_hWnd, "CXStatic::SetTextStyle")) return;
  m_crText = textColour;
  m_crFill = fillColour;
  m_strFace = fontFace.Left(LF_FACESIZE - 1);
  m_nFontHeight = fontHeight;
  m_bBold = bold != FALSE;
  // Unbound, the label has no place to take the slice from and nothing to repaint (a null
  // handle would invalidate every window on the desktop).
  if (!m_hWnd) return;
  if (!m_hGrandParent) {
    HWND parent = ::GetParent(m_hWnd);
    m_hGrandParent = parent ? ::GetParent(parent) : nullptr;
  }
  GetWindowRect(&m_rcSlice);
  if (m_hGrandParent)
    MapWindowPoints(nullptr, m_hGrandParent, reinterpret_cast<POINT*>(&m_rcSlice), 2);
  Invalidate(FALSE);
}

void CXStatic::SetText(const CString& text) {
  if (!AfxCheckWindowThread(m_hWnd, "CXStatic::SetText")) return;  // it paints m_strText
  m_strText = text;
  if (m_hWnd) Invalidate(FALSE);
}

void CXStatic::Render(HDC dc) {
  RECT c;
  GetClientRect(&c);
  int cw = c.right - c.left, ch = c.bottom - c.top;
  {
    CMemDC mem(dc, c);  // the text goes on top once the background is on the screen
    HBRUSH fill = CreateSolidBrush(m_crFill);
    FillRect(mem, &c, fill);
    DeleteObject(fill);
    if (g_pBackgroundPng && g_pBackgroundPng->m_pImage) {
      // The artwork's alpha blends over the fill colour.
      Gdiplus::Graphics graphics(mem);
      graphics.DrawImage(g_pBackgroundPng->m_pImage, Gdiplus::Rect(0, 0, cw, ch), m_rcSlice.left,
                         m_rcSlice.top, cw, ch, Gdiplus::UnitPixel);
    }
  }

  LOGFONTW lf = {};
  lf.lfHeight = m_nFontHeight;
  lf.lfWeight = m_bBold ? 900 : 400;
  wcsncpy(lf.lfFaceName, m_strFace.GetString(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_crText);
  DrawTextW(dc, m_strText.GetString(), -1, &c, DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CXStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  Render(dc);
  EndPaint(m_hWnd, &ps);
}

BOOL CXStatic::OnEraseBkgnd(HDC) { return TRUE; }
