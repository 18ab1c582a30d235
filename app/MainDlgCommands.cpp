// The main window's own commands: close with its question, minimize, the agreement link, the
// agree box, the two folder dialogs, the drag band, destruction and the system close. UI thread
// only.
#include <winsock2.h>
#include <shlobj.h>

#include "app/Config.h"
#include "app/EndProcess.h"
#include "app/MainDlg.h"
#include "app/StatusFile.h"
#include "resource.h"
#include "uikit/TranslucentMessages.h"

namespace {
const int kDragBandHeight = 70;
}  // namespace

BOOL RavelinDownloaderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // Clicks only: a double-click notification of an owner-drawn button is no second command.
  bool click = HIWORD(wParam) == BN_CLICKED;
  // While the UI thread waits (Play for its report, the finish for its stop), the window answers
  // but starts nothing.
  if (m_bUiWaiting) return TRUE;
  switch (id) {
  case IDC_CLOSE: if (click) OnCloseButton(); return TRUE;
  case IDC_MINIMIZE: if (click) OnMinimizeButton(); return TRUE;
  case IDC_AGREEMENT: if (click) OnAgreementLink(); return TRUE;
  case IDC_AGREE_CHECK: if (click) OnAgreeCheck(); return TRUE;
  case IDC_BROWSE2: if (click) OnBrowse2(); return TRUE;
  case IDC_BROWSE: if (click) OnBrowse(); return TRUE;
  case IDC_INSTALL: if (click) OnInstall(); return TRUE;
  case IDC_PAUSE: if (click) OnPause(); return TRUE;
  case IDC_CONTINUE: if (click) OnContinue(); return TRUE;
  case IDC_PLAY: if (click) OnPlay(); return TRUE;
  case IDC_HIDDEN1: case IDC_HIDDEN2: case IDC_HIDDEN3: case IDC_HIDDEN4: return TRUE;
  default: return CStandardDialog::OnCommand(wParam, lParam);
  }
}

void RavelinDownloaderDlg::OnCloseButton() {
  if (AfxMessageBox(L"确定退出安装？", MB_YESNO) != 1) return;
  WriteStatus(kEventQuit);
  StartReport(kEventQuit);
  m_gifSpinner.Stop();
  m_gifSpinner.ShowWindow(SW_HIDE);
  m_lblVerify.ShowWindow(SW_HIDE);
  KillTimer(kSpinnerTimer);
  EndProcess();
}

void RavelinDownloaderDlg::OnMinimizeButton() {
  m_btnMinimize.EnableWindow(FALSE);
  if (CWnd* frame = GetParent()) frame->PostMessage(WM_TRANSLUCENT_MINIMIZE);
  m_btnMinimize.EnableWindow(TRUE);
}

void RavelinDownloaderDlg::OnAgreementLink() { m_dlgAgree.ShowWindow(SW_SHOW); }

void RavelinDownloaderDlg::OnAgreeCheck() {
  if (m_nPhase > kPhaseSetup) return;
  if (m_chkAgree.GetCheck()) {
    m_chkAgree.SetCheck(0);
    m_btnInstall.EnableWindow(FALSE);
  } else {
    m_chkAgree.SetCheck(1);
    m_btnInstall.EnableWindow(TRUE);
  }
  m_btnPlay.ShowWindow(SW_HIDE);
  m_btnContinue.ShowWindow(SW_HIDE);
  m_btnPause.ShowWindow(SW_HIDE);
}

int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

bool RavelinDownloaderDlg::BrowseInto(CEdit& edit, const wchar_t* title, UINT flags) {
  wchar_t folder[MAX_PATH] = L"";
  wcsncpy(folder, edit.GetWindowText(), MAX_PATH - 1);
  BROWSEINFOW info = {};
  info.lpszTitle = title;
  info.ulFlags = flags;
  info.lpfn = &BrowseCallbackProc;
  info.lParam = reinterpret_cast<LPARAM>(folder);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return false;
  wchar_t path[MAX_PATH] = L"";
  bool ok = SHGetPathFromIDListW(chosen, path) != FALSE;
  CoTaskMemFree(chosen);
  if (!ok) return false;
  CString text(path);
  if (text.IsEmpty() || text[text.GetLength() - 1] != L'\\') text += L'\\';
  edit.SetWindowText(text);
  return true;
}

void RavelinDownloaderDlg::OnBrowse2() {
  BrowseInto(m_editInstallPath, L"安装到:",
             BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
  // The drive is the text up to its first backslash, unless that is the first character.
  CString text = m_editInstallPath.GetWindowText();
  int slash = text.Find(L'\\');
  SetLabelText(m_lblFreeSpace, FreeSpaceText(slash > 0 ? text.Left(slash + 1) : text));
}

void RavelinDownloaderDlg::OnBrowse() {
  BrowseInto(m_editHidden, L"Save To", BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
}

void RavelinDownloaderDlg::OnLButtonDown(UINT flags, CPoint pt) {
  RECT c;
  GetClientRect(&c);
  if (pt.y >= c.top && pt.y < c.top + kDragBandHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  CStandardDialog::OnLButtonDown(flags, pt);
}

void RavelinDownloaderDlg::OnDestroy() {
  ShowWindow(SW_HIDE);
  if (HWND frame = ::GetParent(m_hWnd)) ::ShowWindow(frame, SW_HIDE);
  EndProcess();
}

void RavelinDownloaderDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == SC_CLOSE && lParam == 0) return;  // Alt+F4
  CStandardDialog::OnSysCommand(id, lParam);
}
