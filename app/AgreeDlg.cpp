// DlgAgreeInfo: created hidden once, shown by the agreement command, hidden by its own button.
// UI thread only.
#include "app/AgreeDlg.h"
#include "app/WebAssets.h"
#include "framework/MemDC.h"

#include "helpers/OsName.h"
#include "resource.h"
#include "uikit/DialogKeyFilter.h"

DlgAgreeInfo::DlgAgreeInfo(CWnd* parent)
    : CDialog(IDD_AGREEMENT, parent), m_pBackground(new CGdiPlusPngResource) {
  m_pBackground->Load(IDB_POP, L"PNG", nullptr);
}

DlgAgreeInfo::~DlgAgreeInfo() {
  delete m_pBackground;
  m_pBackground = nullptr;
  if (m_htmlAgreement.m_hWnd) m_htmlAgreement.DestroyWindow();
  if (m_btnHide.m_hWnd) m_btnHide.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

void DlgAgreeInfo::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_AGREE_HIDE, m_btnHide); }

BOOL DlgAgreeInfo::OnInitDialog() {
  CDialog::OnInitDialog();
  InitPage();
  m_bInitDone = TRUE;
  return TRUE;
}

RECT DlgAgreeInfo::PageRect(const CString& osName) {
  if (osName == L"Windows_Xp") return RECT{146, 100, 904, 450};
  return RECT{-40, 30, 700, 340};
}

int DlgAgreeInfo::InitPage() {
  if (m_bInitDone) return 1;
  m_btnHide.MoveWindow(275, 355, 173, 75, TRUE);
  RECT rect = PageRect(CString(GetOSName()));
  if (!m_htmlAgreement.m_hWnd &&
      m_htmlAgreement.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, rect, this, 0)) {
    m_htmlAgreement.SetSilent(TRUE);
    m_htmlAgreement.ShowWindow(SW_SHOW);
    // Our own page, from the executable's resources; without its scheme the view stays empty.
    m_strPage = AgreementPageUrl().c_str();
    // Only the files of that scheme's host (without it, nowhere).
    m_htmlAgreement.KeepWithinOriginOf(m_strPage, false);
    if (!m_strPage.IsEmpty()) m_htmlAgreement.Navigate2(m_strPage);
  }
  // The button's background is the dialog's own picture, at the button's place.
  m_btnHide.SetImages(IDB_AGREE_CLOSE, 6058, 6056, IDB_POP, TRUE, 0, 0, FALSE);
  m_bPageCreated = TRUE;
  return 1;
}

BOOL DlgAgreeInfo::PreTranslateMessage(MSG* pMsg) {
  if (IsSwallowedDialogKey(pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL DlgAgreeInfo::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_AGREE_HIDE) {
    if (HIWORD(wParam) == BN_CLICKED) ShowWindow(SW_HIDE);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL DlgAgreeInfo::OnEraseBkgnd(HDC) { return TRUE; }

void DlgAgreeInfo::OnPaint() {
  if (!m_bPageCreated) InitPage();
  m_bInitDone = FALSE;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT c;
  GetClientRect(&c);
  {
    CMemDC mem(dc, c);
    if (m_pBackground && m_pBackground->m_pImage) {
      Gdiplus::Graphics graphics(mem);
      graphics.DrawImage(m_pBackground->m_pImage, 0, 0, static_cast<int>(m_pBackground->GetWidth()),
                         static_cast<int>(m_pBackground->GetHeight()));
    }
  }
  EndPaint(m_hWnd, &ps);
}

void DlgAgreeInfo::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (m_bInitDone) InitPage();
}
