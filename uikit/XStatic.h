// CXStatic: text label over the piece of the window artwork that lies behind it.
#pragma once
#include "framework/Static.h"
#include "framework/String.h"

class CXStatic : public CStatic {
public:
  // Fixes the look and takes the slice at the label's current place in its grandparent (only
  // the look before the label is bound). The setters run on the label's thread only.
  void SetTextStyle(COLORREF textColour, COLORREF fillColour, const CString& fontFace,
                    int fontHeight, BOOL bold);
  void SetText(const CString& text);
  // The whole label as it paints it, into dc over the client size.
  void Render(HDC dc);

protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;

  HWND m_hGrandParent = nullptr;  // a handle: a CWnd wrapper of an unbound window is temporary
  RECT m_rcSlice = {0, 0, 0, 0};
  COLORREF m_crText = 0;
  CString m_strText;
  CString m_strFace;  // at most 31 characters
  bool m_bBold = false;
  int m_nFontHeight = 0;
  COLORREF m_crFill = 0;
};
