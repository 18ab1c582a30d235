// The framework tests' application object and plug-in dialog.
#include "test_app.h"

TestApp theApp;

// Nothing is shown; the prompt is recorded, with null stored as empty, and answer is returned
// (IDCANCEL unless a test sets it).
int TestApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT) {
  lastPrompt = prompt ? prompt : L"";
  lastType = type;
  return answer;
}

BOOL HookDialog::OnInitDialog() {
  // The base runs first, so its initial data exchange has happened before the test's callback
  // runs.
  CDialog::OnInitDialog();
  if (onInit) onInit(*this);
  return TRUE;
}

void HookDialog::DoDataExchange(CDataExchange* pDX) {
  if (onExchange) onExchange(pDX);
}

BOOL HookDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A true result from the hook ends the command's handling; otherwise CDialog handles it, which
  // is where IDOK and IDCANCEL end the dialog.
  if (onCommand && onCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

BOOL HookDialog::PreTranslateMessage(MSG* pMsg) {
  if (onPreTranslate && onPreTranslate(pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

int HookDialog::OnCreate(LPCREATESTRUCTW cs) {
  sawCreate = true;
  // This checks that the handle is already set and mapped to this object when WM_CREATE arrives.
  hadHandleInCreate = m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this;
  return CDialog::OnCreate(cs);
}

HBRUSH HookDialog::OnCtlColor(HDC hdc, CWnd* child, UINT type) {
  if (onCtlColor) return onCtlColor(hdc, child, type);
  return CDialog::OnCtlColor(hdc, child, type);
}

void HookDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
  if (onDrawItem) onDrawItem(id);
  // The hook only observes; the base handler always runs after it.
  CDialog::OnDrawItem(id, dis);
}

// Only one dialog is watched at a time: a newer watchdog replaces it, and either destructor clears
// it.
static CDialog* g_watched = nullptr;

static void CALLBACK WatchdogFired(HWND, UINT, UINT_PTR id, DWORD) {
  // This thread timer has no window; killing it on its first firing makes it fire at most once.
  KillTimer(nullptr, id);
  if (g_watched) g_watched->EndDialog(-99);
}

ModalWatchdog::ModalWatchdog(CDialog& dlg, UINT ms) {
  g_watched = &dlg;
  m_timer = SetTimer(nullptr, 0, ms, &WatchdogFired);
}

ModalWatchdog::~ModalWatchdog() {
  KillTimer(nullptr, m_timer);
  g_watched = nullptr;
}
