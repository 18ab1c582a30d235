// CDlgMessageBox: the skinned message box: picture, warning icon, white text, confirm/cancel/close.
#pragma once
#include "framework/Dialog.h"
#include "framework/String.h"
#include "uikit/GdiPlusPngResource.h"
#include "uikit/TButton.h"

class CDlgMessageBox : public CDialog {
public:
  explicit CDlgMessageBox(CWnd* parent = nullptr);
  ~CDlgMessageBox() override;

  // Set by the caller before DoModal: the owner's screen rectangle (replaced by the box's own
  // in OnInitDialog) and the text.
  RECT m_rcOwner = {0, 0, 0, 0};
  CString m_strMessage;

  // Centred horizontally on the owner, 50 pixels below its vertical centre.
  static POINT PlaceOnOwner(const RECT& owner, int width, int height);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  static const int kConfirmId = 1021;
  static const int kCancelId = 1031;
  static const int kCloseId = 1033;

protected:
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

  CGdiPlusPngResource* m_pBackground;
  CTButton m_btnConfirm;
  CTButton m_btnCancel;
  CTButton m_btnClose;
};
