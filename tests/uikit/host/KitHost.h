// The widget kit's test host: the product's frame carrying a panel with one of every widget,
// laid out on the product's artwork as the installer's main window lays out its own.
#pragma once
#include <vector>

#include "uikit/BmpProgCtrl.h"
#include "uikit/CheckButton.h"
#include "uikit/GifControl.h"
#include "uikit/HtmlCtrl.h"
#include "uikit/HyperButton.h"
#include "uikit/StandardDialog.h"
#include "uikit/TButton.h"
#include "uikit/TranslucentDialog.h"
#include "uikit/XStatic.h"

// The colour-keyed companion: buttons, check box, link, labels, bars, spinner and page view.
class KitHostPanel : public CStandardDialog {
public:
  explicit KitHostPanel(CWnd* frame);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The quit question in the skinned message box over the frame; IDOK or IDCANCEL.
  INT_PTR AskToQuit();

  CTButton m_btnClose, m_btnMinimize, m_btnInstall, m_btnPause, m_btnBrowse;
  CCheckButton m_chkAgree;
  CXStatic m_lblAgree, m_lblInstallTo, m_lblFreeSpace, m_lblStatus, m_lblVerify;
  CHyperButton m_lnkAgreement;
  CBmpProgCtrl m_barDownload, m_barExtract;
  CGifControl m_gifSpinner;
  CHtmlCtrl m_htmlPortal;
  // Every click notification that reached the panel, in order (control ids).
  std::vector<UINT> m_clicks;

protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;

private:
  void LayoutControls();
};

// The frame under the panel: the artwork with its soft edges.
class KitHostFrame : public CTranslucentDialog {
public:
  KitHostFrame();
  CStandardDialog* CreateCompanionDialog() override;
  void InitRenderItems() override {}
  KitHostPanel* Panel() const { return static_cast<KitHostPanel*>(m_pStandardDlg); }
};
