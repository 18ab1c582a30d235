// CHyperButton: the agreement link: coloured text, underlined under the cursor, opens the page
// as the signed-in user.
#pragma once
#include "framework/Button.h"
#include "framework/String.h"

class CHyperButton : public CButton {
public:
  CHyperButton();

  // The three reserved arguments are not used. No redraw.
  void SetTextStyle(COLORREF textColour, int reserved1, const CString& reserved2,
                    const CString& fontFace, int fontHeight, BOOL reserved3);
  void SetText(const CString& text);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // The page a click opens: the agreement page.
  CString m_strUrl;

protected:
  void OnMouseMove(UINT flags, CPoint pt) override;
  void OnMouseHover(UINT flags, CPoint pt) override;
  void OnMouseLeave() override;
  void OnLButtonUp(UINT flags, CPoint pt) override;
  BOOL OnEraseBkgnd(HDC hdc) override;

  COLORREF m_crText = 0;
  CString m_strText;
  CString m_strFace;  // at most 31 characters
  int m_nFontHeight = 0;
  BOOL m_bHover = FALSE;
  BOOL m_bTracking = FALSE;
};
