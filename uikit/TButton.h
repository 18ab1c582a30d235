// CTButton: owner-drawn image button (normal, hover, pressed faces) over a slice of the artwork.
#pragma once
#include "framework/Button.h"
#include "framework/ToolTipCtrl.h"
#include "uikit/GdiPlusPngResource.h"

class CTButton : public CButton {
public:
  CTButton();
  ~CTButton() override;

  // Loads the four images and picks where the background piece comes from: the window
  // background artwork or the background image, sliced at the button's own position in its
  // parent or at the origin.
  void SetImages(UINT normalId, UINT hoverId, UINT pressedId, UINT backgroundId,
                 BOOL sliceAtOwnPosition, int originX, int originY, BOOL useWindowBackground);
  // One tool (id 1) on the client rectangle; a second call replaces its text. Null: nothing.
  void SetToolTip(LPCWSTR text, BOOL activate);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // Hover polling: the timer and its period.
  static const UINT_PTR kHoverTimer = 1006;
  static const UINT kHoverPeriodMs = 10;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  void OnMouseMove(UINT flags, CPoint pt) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  void OnSize(UINT type, int cx, int cy) override;

  BOOL m_bHover = FALSE;
  BOOL m_bUseWindowBackground = FALSE;
  BOOL m_bTimerArmed = FALSE;
  UINT m_nNormalId = 0, m_nHoverId = 0, m_nPressedId = 0, m_nBackgroundId = 0;
  BOOL m_bSliceAtOwnPosition = FALSE;
  int m_nOriginX = 450, m_nOriginY = 10;
  bool m_bPressed = false;
  CToolTipCtrl m_toolTip;
  CGdiPlusPngResource* m_pNormal;
  CGdiPlusPngResource* m_pHover;
  CGdiPlusPngResource* m_pPressed;
  CGdiPlusPngResource* m_pBackground;

private:
  // Hidden or destroyed: no hover timer, no hover or pressed face, and the shared flag cleared
  // if this button set it.
  void LeaveHover();
  void EnsureToolTip();
  void DrawBackground(Gdiplus::Graphics& graphics, int cw, int ch);
};

// Set when a button has repainted for the cursor's arrival; cleared when any button sees the
// cursor outside itself, and when the button that set it is hidden or destroyed. Shared by every
// image button.
extern bool g_bTButtonHoverPainted;
