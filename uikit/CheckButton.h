// CCheckButton: owner-drawn check box: a 16x16 mark and the text over a copy of the parent's pixels.
#pragma once
#include "framework/Button.h"
#include "uikit/GdiPlusPngResource.h"

class CCheckButton : public CButton {
public:
  CCheckButton();
  ~CCheckButton() override;

  int GetCheck() const { return m_bChecked ? 1 : 0; }
  // 0 unticks, 1 ticks, anything else keeps the state; repaints in every case.
  void SetCheck(int n);

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  HBRUSH CtlColor(HDC hdc, UINT ctlType) override;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(HDC hdc) override;

  CGdiPlusPngResource* m_pBoxImage;
  HWND m_hParent = nullptr;  // a handle: a CWnd wrapper of an unbound window is temporary
  HDC m_hBackDC = nullptr;  // the parent's pixels behind the control, taken once
  HBITMAP m_hBackBmp = nullptr;
  HGDIOBJ m_hBackOld = nullptr;
  RECT m_rect = {0, 0, 0, 0};
  bool m_bCapturePending = true;
  bool m_bChecked = false;
  HBRUSH m_hNullBrush;

private:
  void FreeBackground();
};
