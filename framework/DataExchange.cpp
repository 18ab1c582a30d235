// DDX_Control and DDX_Text: the dialog data exchange the program uses.
#include "framework/DataExchange.h"

#include "framework/Wnd.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& ctrl) {
  // A bound control keeps its window, so running the exchange again (OnOK after OnInitDialog)
  // never subclasses it twice.
  if (ctrl.m_hWnd) return;
  HWND item = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
  if (!item || !ctrl.SubclassWindow(item)) {
    pDX->m_bFailed = TRUE;
    OutputDebugStringA("DDX_Control: no such control in the dialog, or already bound\n");
  }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND item = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
  if (!item) {
    pDX->m_bFailed = TRUE;
    return;
  }
  // Saving reads the text through the CWnd that FromHandle returns; loading writes value straight
  // into the control.
  if (pDX->m_bSaveAndValidate) {
    CWnd::FromHandle(item)->GetWindowText(value);
  } else {
    ::SetWindowTextW(item, value);
  }
}
