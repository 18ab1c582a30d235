// CHyperButton: hover tracking, the click that opens the page, and the text paint.
#include "uikit/HyperButton.h"

#include "helpers/ShellOpen.h"
#include "uikit/AgreementPage.h"

// Until something assigns m_strUrl, a click opens the agreement address.
CHyperButton::CHyperButton() : m_strUrl(RV_AGREEMENT_URL) {}

void CHyperButton::SetTextStyle(COLORREF textColour, int, const CString&, const CString& fontFace,
                                int fontHeight, BOOL) {
  // Calls from another thread are refused and change nothing.
  if (!AfxCheckWindowThread(m_hWnd, "CHyperButton::SetTextStyle")) return;
  m_crText = textColour;
  // Cut to 31 characters so that DrawItem's copy into lfFaceName always ends in a zero.
  m_strFace = fontFace.Left(LF_FACESIZE - 1);
  m_nFontHeight = fontHeight;
}

void CHyperButton::SetText(const CString& text) {
  if (!AfxCheckWindowThread(m_hWnd, "CHyperButton::SetText")) return;
  m_strText = text;
  // Before the window exists the text is only stored and shows at the first paint.
  if (m_hWnd) Invalidate(FALSE);
}

BOOL CHyperButton::PreTranslateMessage(MSG* pMsg) { return CButton::PreTranslateMessage(pMsg); }

void CHyperButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // Owner-draw makes the system call DrawItem for every paint.
  ModifyStyle(0, BS_OWNERDRAW);
}

void CHyperButton::OnMouseMove(UINT flags, CPoint pt) {
  if (!m_bTracking) {
    // A hover time of 1 ms makes WM_MOUSEHOVER arrive almost at once; m_bTracking takes the call's
    // result, so a failed request is tried again on the next move.
    TRACKMOUSEEVENT tme = {sizeof tme, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = TrackMouseEvent(&tme);
  }
  CButton::OnMouseMove(flags, pt);
}

void CHyperButton::OnMouseHover(UINT flags, CPoint pt) {
  m_bHover = TRUE;
  // Clearing the flag lets the next mouse move ask for tracking again.
  m_bTracking = FALSE;
  Invalidate(TRUE);
  CButton::OnMouseHover(flags, pt);
}

void CHyperButton::OnMouseLeave() {
  m_bHover = FALSE;
  m_bTracking = FALSE;
  Invalidate(TRUE);
  CButton::OnMouseLeave();
}

void CHyperButton::OnLButtonUp(UINT, CPoint pt) {
  // The button's own release would send the parent a click: end the press here instead, and
  // give back the capture so later clicks reach their own windows.
  RECT c;
  GetClientRect(&c);
  // pt is in client coordinates: a release outside the button opens nothing.
  bool over = PtInRect(&c, pt) != FALSE;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // The base handler is not called, so no click goes to the parent; BM_SETSTATE clears the pushed
  // look.
  SendMessage(BM_SETSTATE, FALSE);
  if (over) OpenUrlAsUser(m_strUrl.GetString());
}

// Nothing is erased here because DrawItem fills the whole item rectangle.
BOOL CHyperButton::OnEraseBkgnd(HDC) { return TRUE; }

void CHyperButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  HDC dc = dis->hDC;
  // The saved state is restored at the end, which undoes the background mode and text colour set
  // below.
  int saved = SaveDC(dc);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));  // transparent under the colour key
  FillRect(dc, &dis->rcItem, black);
  DeleteObject(black);
  LOGFONTW lf = {};
  lf.lfHeight = m_nFontHeight;
  lf.lfUnderline = m_bHover ? TRUE : FALSE;
  // lf is zero-filled, so copying at most 31 characters leaves its terminator in place.
  wcsncpy(lf.lfFaceName, m_strFace.GetString(), LF_FACESIZE - 1);
  // A new font for each paint, so the underline follows m_bHover; it is deleted after being
  // deselected.
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_crText);
  TextOutW(dc, dis->rcItem.left, dis->rcItem.top, m_strText.GetString(), m_strText.GetLength());
  SelectObject(dc, oldFont);
  DeleteObject(font);
  RestoreDC(dc, saved);
}
