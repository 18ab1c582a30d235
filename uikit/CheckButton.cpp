// CCheckButton: the state only SetCheck changes, the one-time background copy and the paint.
#include "uikit/CheckButton.h"

#include "uikit/SkinIds.h"

// NULL_BRUSH is a stock object, so it is never deleted.
CCheckButton::CCheckButton()
    : m_pBoxImage(new CGdiPlusPngResource),
      m_hNullBrush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) {}

CCheckButton::~CCheckButton() {
  FreeBackground();
  delete m_pBoxImage;
}

void CCheckButton::FreeBackground() {
  if (!m_hBackDC) return;
  // The old bitmap is selected back first, because a bitmap still selected into a DC cannot be
  // deleted.
  SelectObject(m_hBackDC, m_hBackOld);
  DeleteObject(m_hBackBmp);
  DeleteDC(m_hBackDC);
  m_hBackDC = nullptr;
  m_hBackBmp = nullptr;
}

void CCheckButton::SetCheck(int n) {
  if (!AfxCheckWindowThread(m_hWnd, "CCheckButton::SetCheck")) return;
  if (n == 0) m_bChecked = false;
  if (n == 1) m_bChecked = true;
  if (m_hWnd) Invalidate(FALSE);
}

void CCheckButton::PreSubclassWindow() {
  // The owner-draw style routes every paint through DrawItem.
  SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) | BS_OWNERDRAW, TRUE);
}

HBRUSH CCheckButton::CtlColor(HDC, UINT) { return m_hNullBrush; }

LRESULT CCheckButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only SetCheck changes the state; the owner calls it from the click notification.
  if (message == BM_SETCHECK) return 0;
  if (message == BM_GETSTATE) return m_bChecked ? 1 : 0;
  return CButton::WindowProc(message, wParam, lParam);
}

BOOL CCheckButton::OnEraseBkgnd(HDC hdc) {
  // The parent handle is looked up once and then kept.
  if (!m_hParent) m_hParent = ::GetParent(m_hWnd);
  HWND parent = m_hParent;
  GetWindowRect(&m_rect);
  // The window rectangle is in screen coordinates. Its two corners are mapped into the parent's
  // client coordinates, which is where the parent's pixels are copied from.
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&m_rect), 2);
  // The copy is made only on the first erase that finds a parent. Later erases just refresh the
  // rectangle.
  if (m_bCapturePending && parent) {
    FreeBackground();
    int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    m_hBackDC = CreateCompatibleDC(hdc);
    m_hBackBmp = CreateCompatibleBitmap(hdc, w, h);
    m_hBackOld = SelectObject(m_hBackDC, m_hBackBmp);
    HDC parentDC = ::GetDC(parent);
    BitBlt(m_hBackDC, 0, 0, w, h, parentDC, m_rect.left, m_rect.top, SRCCOPY);
    ::ReleaseDC(parent, parentDC);
    m_bCapturePending = false;
  }
  // TRUE claims the background as erased.
  return TRUE;
}

void CCheckButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC dc = dis->hDC;
  // The drawing order matters, because each step paints over the last: first the saved parent
  // pixels, then the mark, then the text.
  if (m_hBackDC)
    BitBlt(dc, 0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hBackDC, 0, 0,
           SRCCOPY);
  // The mark image is reloaded on every paint from the current state.
  m_pBoxImage->Load(m_bChecked ? kPngCheckOn : kPngCheckOff, L"PNG", nullptr);
  int imageWidth = static_cast<int>(m_pBoxImage->GetWidth());
  if (m_pBoxImage->m_pImage) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(m_pBoxImage->m_pImage, 0, 0, imageWidth,
                       static_cast<int>(m_pBoxImage->GetHeight()));
  }
  RECT c;
  GetClientRect(&c);
  // The text starts 2 pixels right of the mark. If the image failed to load, its width is 0 and
  // the text starts at x = 2.
  RECT text = {imageWidth + 2, 0, c.right, c.bottom};
  CString caption = GetWindowText();
  DrawTextW(dc, caption.GetString(), -1, &text, DT_SINGLELINE | DT_VCENTER);
}
