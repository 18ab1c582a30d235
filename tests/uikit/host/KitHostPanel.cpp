// The test host's panel: binds, places and skins one of every widget over the product's artwork.
#include "KitHost.h"

#include "resource.h"
#include "uikit/DialogKeyFilter.h"
#include "uikit/DlgMessageBox.h"

namespace {

// These colours fill the text and fill slots of the label table and the link style below.
const COLORREF kGold = RGB(234, 195, 132);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const wchar_t kFace[] = L"宋体";
const int kTextHeight = 12;

// A pointer to member lets this one table move and skin all five buttons through this->*. normal,
// hover and pressed are image resource ids passed to SetImages in that order.
struct ButtonPlace { CTButton KitHostPanel::*button; int x, y, w, h; UINT normal, hover, pressed; };
// The installer's own places and faces; pause sits on the console bar's free right end.
const ButtonPlace kButtons[] = {
    {&KitHostPanel::m_btnClose, 785, 260, 25, 19, 6042, 6081, 6080},
    {&KitHostPanel::m_btnMinimize, 756, 265, 19, 14, 6067, 6082, 6083},
    {&KitHostPanel::m_btnInstall, 510, 615, 170, 36, 6051, 6054, 6052},
    {&KitHostPanel::m_btnBrowse, 778, 552, 16, 14, 6047, 6050, 6048},
    {&KitHostPanel::m_btnPause, 830, 668, 32, 16, 6059, 6062, 6060},
};

// Each label is moved before it is styled, because the style takes its slice of the artwork from
// the label's place.
struct LabelPlace { CXStatic KitHostPanel::*label; int x, y, w, h; COLORREF text, fill; const wchar_t* caption; };
const LabelPlace kLabels[] = {
    {&KitHostPanel::m_lblAgree, 522, 660, 78, 16, kGold, kWhite, L"已阅读并同意"},
    {&KitHostPanel::m_lblInstallTo, 410, 550, 40, 20, kWhite, kBlack, L"安装到:"},
    {&KitHostPanel::m_lblFreeSpace, 470, 590, 324, 20, kWhite, kBlack,
     L"安装需预留15G空间      当前磁盘空间: 42 GB."},
    {&KitHostPanel::m_lblStatus, 305, 663, 110, 21, kWhite, kBlack, L"正在下载"},
    {&KitHostPanel::m_lblVerify, 925, 660, 70, 30, kWhite, kWhite, L"校验中"},
};

}  // namespace

// Black is the colour key passed to the base class, matching the black that OnPaint fills the
// panel with.
KitHostPanel::KitHostPanel(CWnd* frame) : CStandardDialog(IDD_MAIN, RGB(0, 0, 0), frame) {}

// LayoutControls moves and styles these members, so they must be bound by the time it runs.
// OnInitDialog calls the base class before calling LayoutControls.
void KitHostPanel::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_CLOSE, m_btnClose);
  DDX_Control(pDX, IDC_MINIMIZE, m_btnMinimize);
  DDX_Control(pDX, IDC_PAUSE, m_btnPause);
  DDX_Control(pDX, IDC_INSTALL, m_btnInstall);
  DDX_Control(pDX, IDC_AGREE_CHECK, m_chkAgree);
  DDX_Control(pDX, IDC_AGREEMENT, m_lnkAgreement);
  DDX_Control(pDX, IDC_AGREE_LABEL, m_lblAgree);
  DDX_Control(pDX, IDC_BROWSE2, m_btnBrowse);
  DDX_Control(pDX, IDC_INSTALL_TO2, m_lblInstallTo);
  DDX_Control(pDX, IDC_FREE_SPACE, m_lblFreeSpace);
  DDX_Control(pDX, IDC_DOWNLOAD_BAR, m_barDownload);
  DDX_Control(pDX, IDC_EXTRACT_BAR, m_barExtract);
  DDX_Control(pDX, IDC_STATUS, m_lblStatus);
  DDX_Control(pDX, IDC_SPINNER, m_gifSpinner);
  DDX_Control(pDX, IDC_VERIFY_LABEL, m_lblVerify);
}

BOOL KitHostPanel::OnInitDialog() {
  CStandardDialog::OnInitDialog();
  SetWindowText(L"LumoraDownloader");
  // As the installer does: the frame is centred first, so the panel already lies on it when the
  // labels take their slice of the artwork from their places.
  GetParent()->CenterWindow();
  LayoutControls();
  // Returning TRUE leaves the initial focus to the dialog manager.
  return TRUE;
}

void KitHostPanel::LayoutControls() {
  RECT portal = {411, 282, 793, 548};
  // The page view is created here rather than bound, and it gets control id 0. It is confined to
  // the origin of the same address it then opens, and SetSilent is turned on first.
  if (m_htmlPortal.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, portal, this, 0)) {
    m_htmlPortal.SetSilent(TRUE);
    m_htmlPortal.KeepWithinOriginOf(L"https://portal.lumora.example/gamer/loader.shtml ", true);
    m_htmlPortal.Navigate2(L"https://portal.lumora.example/gamer/loader.shtml ");
  }
  for (const ButtonPlace& b : kButtons) {
    (this->*b.button).MoveWindow(b.x, b.y, b.w, b.h, TRUE);
    (this->*b.button).SetImages(b.normal, b.hover, b.pressed, 6038, TRUE, 0, 0, TRUE);
  }
  for (const LabelPlace& l : kLabels) {
    CXStatic& label = this->*l.label;
    label.MoveWindow(l.x, l.y, l.w, l.h, TRUE);  // the style takes the slice at this place
    label.SetTextStyle(l.text, l.fill, kFace, kTextHeight, FALSE);
    label.SetText(l.caption);
  }
  // The check box starts ticked, so Install starts enabled to match it.
  m_chkAgree.MoveWindow(505, 660, 16, 16, TRUE);
  m_chkAgree.SetCheck(1);
  m_lnkAgreement.MoveWindow(600, 662, 95, 19, TRUE);
  m_lnkAgreement.SetTextStyle(kGold, 0, L"", kFace, kTextHeight, FALSE);
  m_lnkAgreement.SetText(L"《游戏管理协议》");

  // Both bars use the range 0 to 100, so the positions 60 and 40 are percentages of each bar's
  // width.
  m_barDownload.MoveWindow(411, 573, 382, 12, TRUE);
  m_barDownload.SetRange(0, 100);
  m_barDownload.SetMode(1);
  m_barDownload.SetPos(60, L"");
  m_barExtract.MoveWindow(302, 651, 997, 6, TRUE);
  m_barExtract.SetRange(0, 100);
  m_barExtract.SetMode(2);
  m_barExtract.SetPos(40, L"");

  m_gifSpinner.MoveWindow(880, 655, 40, 40, TRUE);
  // Play is called here on the dialog's own thread, which is the thread the spinner's timers need.
  m_gifSpinner.Load(IDR_GIF_SPINNER, L"GIF", nullptr);
  m_gifSpinner.Play();
  // The template's other controls belong to the installer's other phases.
  for (int id : {IDC_CONTINUE, IDC_PLAY, IDC_AMOUNT, IDC_SPEED, IDC_TIME_LEFT, IDC_INSTALL_TO,
                 IDC_INSTALL_PATH, IDC_PATH_HIDDEN, IDC_BROWSE, IDC_UNUSED_STATIC})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  // Passing FALSE asks for a repaint without erasing; OnEraseBkgnd also returns FALSE.
  Invalidate(FALSE);
}

BOOL KitHostPanel::PreTranslateMessage(MSG* pMsg) {
  // A key for which IsSwallowedDialogKey returns true is reported as handled, so the base class
  // never dispatches it.
  if (IsSwallowedDialogKey(pMsg)) return TRUE;
  return CStandardDialog::PreTranslateMessage(pMsg);
}

INT_PTR KitHostPanel::AskToQuit() {
  CDlgMessageBox box(this);
  // The box is given the panel's screen rectangle so it can place itself relative to the panel.
  GetWindowRect(&box.m_rcOwner);
  box.m_strMessage = L"游戏正在下载中，确定要退出吗？";
  return box.DoModal();
}

BOOL KitHostPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // Only BN_CLICKED from a control (lParam is non-null) is recorded. It is recorded before the
  // switch, so handled ids such as IDC_CLOSE appear in m_clicks too.
  if (lParam && HIWORD(wParam) == BN_CLICKED) m_clicks.push_back(id);
  switch (id) {
  case IDC_CLOSE:
    // Only IDOK closes the panel; IDCANCEL leaves it open.
    if (AskToQuit() == IDOK) OnCancel();
    return TRUE;
  case IDC_MINIMIZE:
    // The message is posted, so the frame minimizes after this handler has returned.
    GetParent()->PostMessage(WM_TRANSLUCENT_MINIMIZE);
    return TRUE;
  case IDC_AGREE_CHECK:
    // The box changes only when told: a click ticks or unticks it, and Install follows.
    m_chkAgree.SetCheck(m_chkAgree.GetCheck() ? 0 : 1);
    // GetCheck is read again after the toggle, so Install is enabled exactly when the box ends up
    // ticked.
    m_btnInstall.EnableWindow(m_chkAgree.GetCheck());
    return TRUE;
  case IDC_INSTALL:
    // Install has no action of its own here; it only toggles the spinner between playing and
    // stopped.
    if (m_gifSpinner.IsPlaying()) m_gifSpinner.Stop(); else m_gifSpinner.Play();
    return TRUE;
  default:
    // Every other id, including ones already recorded in m_clicks, goes to the base class.
    return CStandardDialog::OnCommand(wParam, lParam);
  }
}
