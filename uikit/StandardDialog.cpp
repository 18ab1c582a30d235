// CStandardDialog: zero size until the frame places it, layered with its colour key.
#include "uikit/StandardDialog.h"

CStandardDialog::CStandardDialog(UINT templateId, COLORREF colourKey, CWnd* parent)
    : CDialog(templateId, parent), m_colourKey(colourKey) {}

void CStandardDialog::CreateAndShow() {
  Create(0, m_pParentWnd);  // the template given at construction
  ShowWindow(SW_SHOW);
}

BOOL CStandardDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The frame's WM_MOVE and WM_SIZE give this dialog its place and size.
  MoveWindow(0, 0, 0, 0, TRUE);
  ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  ModifyStyleEx(0, WS_EX_LAYERED);
  typedef BOOL(WINAPI * SetLayeredFn)(HWND, COLORREF, BYTE, DWORD);
  if (HMODULE user32 = LoadLibraryW(L"User32.DLL")) {
    auto setLayered =
        reinterpret_cast<SetLayeredFn>(GetProcAddress(user32, "SetLayeredWindowAttributes"));
    if (setLayered) setLayered(m_hWnd, m_colourKey, 0, LWA_COLORKEY);
    FreeLibrary(user32);
  }
  return TRUE;
}

void CStandardDialog::OnOK() {
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_CLOSE, 0, 0);
  CDialog::OnOK();
}

void CStandardDialog::OnCancel() {
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, WM_CLOSE, 0, 0);
  CDialog::OnCancel();
}
