// CDialog: creation from the resources, the modal loop, EndDialog and the default commands.
#include "framework/Dialog.h"

#include "framework/WinApp.h"
#include "framework/WndCreateGuard.h"

namespace {

// Every message reaches the object through AfxWndProc first; the dialog manager's procedure
// (reached through Default) has nothing left to add.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

HWND TopLevel(HWND h) {
  while (h && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  return h;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_lpszTemplateName(MAKEINTRESOURCEW(templateId)) {}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent)
    : m_pParentWnd(parent), m_lpszTemplateName(templateName) {}

CDialog::~CDialog() = default;

HWND CDialog::CreateFromTemplate(HWND owner) {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = FindResourceW(inst, m_lpszTemplateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
  HGLOBAL data = res ? LoadResource(inst, res) : nullptr;
  auto* tmpl = data ? static_cast<LPCDLGTEMPLATEW>(LockResource(data)) : nullptr;
  if (!tmpl) return nullptr;
  {
    CWndCreateGuard guard(this);
    CreateDialogIndirectParamW(inst, tmpl, owner, &AfxDlgProc, 0);
  }
  return m_hWnd;  // bound by the guard; null when creation failed
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd) return FALSE;
  if (templateId) m_lpszTemplateName = MAKEINTRESOURCEW(templateId);
  if (parent) m_pParentWnd = parent;
  m_modal = false;
  return CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) != nullptr;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner) {
    // As in MFC, a dialog without parent is owned by the main window (unless it is that window).
    CWnd* main = AfxGetMainWnd();
    if (main && main != this) owner = main->m_hWnd;
  }
  owner = TopLevel(owner);
  bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);

  m_modal = true;
  m_running = true;
  m_result = -1;
  if (CreateFromTemplate(owner) && m_running) {
    if (!IsWindowVisible()) ShowWindow(SW_SHOWNORMAL);
    while (m_running && m_hWnd) {
      if (!AfxPumpMessage()) {  // WM_QUIT (re-posted for the outer loop) or a broken queue
        m_result = IDABORT;
        break;
      }
    }
  }
  m_running = false;

  // The owner is enabled before the dialog goes, so that activation returns to it.
  if (disabled) ::EnableWindow(owner, TRUE);
  if (m_hWnd) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    DestroyWindow();
  }
  m_modal = false;
  return m_result;
}

void CDialog::EndDialog(int code) {
  if (m_modal) {
    m_result = code;
    m_running = false;
    if (m_hWnd) PostMessage(WM_NULL);  // wakes the loop if a nested one was running
  } else if (m_hWnd) {
    ShowWindow(SW_HIDE);
  }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  UINT code = HIWORD(wParam);
  if (code != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
  case IDOK: OnOK(); return TRUE;
  case IDCANCEL: OnCancel(); return TRUE;
  default: return FALSE;
  }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The answer to WM_INITDIALOG decides whether the system sets the focus itself.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::OnNcDestroy() {
  m_running = false;
  CWnd::OnNcDestroy();
}
