// CTranslucentDialog: the per-pixel-alpha frame showing the artwork under its companion dialog.
#pragma once
#include <vector>

#include "framework/Dialog.h"
#include "uikit/RenderListener.h"
#include "uikit/StandardDialog.h"
#include "uikit/TranslucentMessages.h"

class CTranslucentDialog : public CDialog, public IRenderListener {
public:
  // reserved is not used.
  CTranslucentDialog(UINT templateId, int reserved, CWnd* parent);
  // Deletes the companion and both global skin images.
  ~CTranslucentDialog() override;

  BOOL OnInitDialog() override;
  // A new, not yet created companion with this frame as parent (owned by the frame), or null.
  virtual CStandardDialog* CreateCompanionDialog() = 0;
  // Called once before the first render: a subclass may add render items.
  virtual void InitRenderItems() = 0;

  // Redraws the artwork and the visible render items into the layered window.
  void RenderLayeredWindow();
  void OnRenderRequest(int reason) override;

  // Top-left corner that centres a window of the adjusted size in the work area.
  static POINT CentredOrigin(const RECT& adjusted, const RECT& work);

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW cs) override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  void OnMove(int x, int y) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  void OnLButtonUp(UINT flags, CPoint pt) override;
  void OnTimer(UINT_PTR id) override;

  BLENDFUNCTION m_blend = {0, 0, 0, 0};
  bool m_bEnableDrag = true;
  bool m_bCenterOnCreate = true;
  CStandardDialog* m_pStandardDlg = nullptr;
  std::vector<CRenderItem*> m_renderItems;  // the items are not owned
  bool m_bRaiseCompanion = false;            // shown since the last render
};
