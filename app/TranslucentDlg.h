// CTranslucentDlg: the application's translucent frame; its companion is the main window.
#pragma once
#include "uikit/TranslucentDialog.h"

class CTranslucentDlg : public CTranslucentDialog {
public:
  CTranslucentDlg(int reserved, CWnd* parent);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A new main window with this frame as parent; null when it cannot be allocated.
  CStandardDialog* CreateCompanionDialog() override;
  // The frame shows only its artwork.
  void InitRenderItems() override {}

protected:
  // The render timer redraws only when the frame's picture may have changed.
  void OnTimer(UINT_PTR id) override;
};
