// CTranslucentDlg: the frame of template 156 that carries the main window. UI thread only.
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

void CTranslucentDlg::OnTimer(UINT_PTR id) {
  // Without render items the frame's picture is its artwork alone, which the layered window
  // keeps: a render on every tick would push the same 3 MB to the screen 12 times a second.
  // A tick still renders after the frame was shown, which also raises the main window over it.
  if (id == kTranslucentRenderTimer && !m_bRaiseCompanion) return;
  CTranslucentDialog::OnTimer(id);
}
