// DlgAgreeInfo: the modeless agreement dialog showing the agreement page from our resources.
#pragma once
#include "framework/Dialog.h"
#include "uikit/GdiPlusPngResource.h"
#include "uikit/HtmlCtrl.h"
#include "uikit/TButton.h"

class DlgAgreeInfo : public CDialog {
public:
  explicit DlgAgreeInfo(CWnd* parent = nullptr);
  ~DlgAgreeInfo() override;

  // Where the main window puts it: screen position and size in pixels.
  static const int kX = 650, kY = 300, kWidth = 706, kHeight = 414;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // One-time set-up of the button and the page view; always 1.
  int InitPage();
  // The page view's rectangle for a Windows version name.
  static RECT PageRect(const CString& osName);

  CTButton m_btnHide;
  CHtmlCtrl m_htmlAgreement;
  CString m_strPage;  // the URL the view navigated to (AgreementPageUrl), or empty
  BOOL m_bPageCreated = FALSE;
  BOOL m_bInitDone = FALSE;

protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  void OnSize(UINT type, int cx, int cy) override;

private:
  CGdiPlusPngResource* m_pBackground;
};
