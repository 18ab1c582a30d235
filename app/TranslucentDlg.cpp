// CTranslucentDlg: the frame of template 156 that carries the main window.
#include "app/TranslucentDlg.h"

#include <new>

#include "app/MainDlg.h"
#include "resource.h"
#include "uikit/DialogKeyFilter.h"

CTranslucentDlg::CTranslucentDlg(int reserved, CWnd* parent)
    : CTranslucentDialog(IDD_FRAME, reserved, parent) {}

BOOL CTranslucentDlg::PreTranslateMessage(MSG* pMsg) {
  if (IsSwallowedDialogKey(pMsg)) return TRUE;
  return CTranslucentDialog::PreTranslateMessage(pMsg);
}

CStandardDialog* CTranslucentDlg::CreateCompanionDialog() {
  return new (std::nothrow) RavelinDownloaderDlg(this);
}
