// CDialog: a dialog from a template in the resources, modal (own loop) or modeless.
#pragma once
#include "framework/DataExchange.h"
#include "framework/Wnd.h"

class CDialog : public CWnd {
public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  CDialog(LPCWSTR templateName, CWnd* parent);
  ~CDialog() override;

  // Creates the dialog and runs its own message loop (with the pre-translate walk) until
  // EndDialog; the owner is disabled meanwhile. Returns EndDialog's code, -1 if the dialog could
  // not be created. A WM_QUIT ends the loop with IDABORT and is passed on to the outer loop; so
  // does a GetMessage error, which posts a quit.
  virtual INT_PTR DoModal();
  // Modeless: creates the dialog under parent (the constructor's parent when null).
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Modal: leaves the loop with code and hides the dialog. Modeless: hides it, as MFC does.
  void EndDialog(int code);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, FALSE); }

  // Runs the data exchange (DoDataExchange with DDX_Control binds the members). Returns TRUE.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
  virtual void OnOK();      // UpdateData(TRUE) then EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)
  // Keyboard input goes through IsDialogMessage: Tab moves, Enter gives IDOK (or the default
  // button), Escape gives IDCANCEL. A dialog that must not close on them filters them first.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CWnd* m_pParentWnd;
  LPCWSTR m_lpszTemplateName;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnNcDestroy() override;

private:
  HWND CreateFromTemplate(HWND owner);
  bool m_modal = false;
  bool m_running = false;
  int m_result = -1;
};
