// The main window's layout: the portal page, then every control moved, skinned and styled. UI
// thread only.
#include "app/Config.h"
#include "app/MainDlg.h"
#include "resource.h"

namespace {

const COLORREF kGold = RGB(234, 195, 132);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const wchar_t kFace[] = L"宋体";
const wchar_t kPortalUrl[] = L"https://portal.lumora.example/gamer/loader.shtml ";

using Dlg = RavelinDownloaderDlg;

// Image buttons: place, faces (normal / hover / pressed) over the artwork at their own place.
struct ButtonPlace { CTButton Dlg::*button; int x, y, w, h; UINT normal, hover, pressed; bool shown; };
// Each row is moved and skinned first and only shown or hidden by its last field near the end;
// Install, Continue and Play share one 170x36 place at 510,615, so the handlers keep at most one
// of them showing by hiding the others.
const ButtonPlace kButtons[] = {
    {&Dlg::m_btnClose, 785, 260, 25, 19, 6042, 6081, 6080, true},
    {&Dlg::m_btnMinimize, 756, 265, 19, 14, 6067, 6082, 6083, true},
    {&Dlg::m_btnInstall, 510, 615, 170, 36, 6051, 6054, 6052, true},
    {&Dlg::m_btnContinue, 510, 615, 170, 36, 6043, 6046, 6044, false},
    {&Dlg::m_btnPlay, 510, 615, 170, 36, 6063, 6066, 6064, false},
    {&Dlg::m_btnPause, 761, 555, 32, 16, 6059, 6062, 6060, false},
};
// The same faces for the two browse buttons, placed later in the table's order.
const ButtonPlace kBrowseHidden = {&Dlg::m_btnBrowse, 986, 567, 64, 64, 6047, 6050, 6048, false};
// The two browse buttons reuse the same three faces and are placed singly between the labels, with
// repainting moves, unlike the table's rows.
const ButtonPlace kBrowseShown = {&Dlg::m_btnBrowse2, 778, 552, 16, 14, 6047, 6050, 6048, true};

struct LabelPlace { CXStatic Dlg::*label; int x, y, w, h; COLORREF text, fill; const wchar_t* caption; bool shown; };
const LabelPlace kAgreeLabel = {&Dlg::m_lblAgree, 522, 660, 78, 16, kGold, kWhite, L"已阅读并同意", true};
// Sits just right of the spinner: the spinner covers 520 to 560 across, this label starts at 575.
const LabelPlace kVerifyLabel = {&Dlg::m_lblVerify, 575, 610, 70, 40, kWhite, kWhite, L"", false};
const LabelPlace kInstallToHidden = {&Dlg::m_lblInstallTo, 523, 586, 57, 30, kWhite, kBlack, L"安装到:", false};
const LabelPlace kInstallTo = {&Dlg::m_lblInstallTo2, 410, 550, 40, 20, kWhite, kBlack, L"安装到:", true};
const LabelPlace kFreeSpace = {&Dlg::m_lblFreeSpace, 470, 590, 324, 20, kWhite, kBlack, L"", true};
const LabelPlace kProgressLabels[] = {
    {&Dlg::m_lblStatus, 305, 663, 110, 21, kWhite, kBlack, L"", false},
    {&Dlg::m_lblAmount, 470, 585, 150, 30, kWhite, kBlack, L"", false},
    {&Dlg::m_lblSpeed, 530, 555, 170, 16, kWhite, kBlack, L"", false},
    {&Dlg::m_lblTimeLeft, 635, 585, 110, 30, kWhite, kBlack, L"", false},
};

}  // namespace

// The order matters: every control is moved before its artwork or style is taken, and all
// visibility is settled after every control is styled, so the setup view alone shows at the end;
// always returns 1.
int RavelinDownloaderDlg::LayoutControls() {
  // The height is shared by every label and the agreement link through the lambda's capture.
  const int h = m_strOSName == L"Windows_Xp" ? 10 : 12;
  auto placeButton = [this](const ButtonPlace& b, BOOL repaint) {
    CTButton& button = this->*b.button;
    button.MoveWindow(b.x, b.y, b.w, b.h, repaint);
    button.SetImages(b.normal, b.hover, b.pressed, IDB_BACKGROUND, TRUE, 0, 0, TRUE);
  };
  // The label takes its slice of the artwork at its place when its style is set: move first.
  auto placeLabel = [this, h](const LabelPlace& l) {
    CXStatic& label = this->*l.label;
    label.MoveWindow(l.x, l.y, l.w, l.h, TRUE);
    label.SetTextStyle(l.text, l.fill, kFace, h, FALSE);
    SetLabelText(label, l.caption);
  };

  // Spans 411 to 793 across, the same columns as the download bar and the bar track below it.
  m_rcPortal = RECT{411, 282, 793, 548};
  // When creation fails the page is simply absent and the layout goes on.
  if (m_htmlPortal.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, m_rcPortal, this, 0)) {
    m_htmlPortal.SetSilent(TRUE);
    m_htmlPortal.ShowWindow(SW_SHOW);
    // The portal's own site and nothing else: another site opens in the user's browser.
    m_htmlPortal.KeepWithinOriginOf(kPortalUrl, true);
    m_htmlPortal.Navigate2(kPortalUrl);
  }

  // No repaint here: the Invalidate at the end repaints the whole window once.
  for (const ButtonPlace& b : kButtons) placeButton(b, FALSE);  // these moves do not repaint
  m_chkAgree.MoveWindow(505, 660, 16, 16, TRUE);
  // Starts checked; OnAgreeCheck toggles it and enables or disables Install to match.
  m_chkAgree.SetCheck(1);
  placeLabel(kAgreeLabel);
  m_lnkAgreement.MoveWindow(600, 662, 95, 19, TRUE);
  m_lnkAgreement.SetTextStyle(kGold, 0, L"", kFace, h, FALSE);
  m_lnkAgreement.SetText(L"《游戏管理协议》");
  m_gifSpinner.MoveWindow(520, 610, 40, 40, TRUE);
  m_gifSpinner.Load(IDR_GIF_SPINNER, L"GIF", nullptr);
  // Loaded but stopped, so it animates only once a download starts it.
  m_gifSpinner.Stop();
  placeLabel(kVerifyLabel);
  placeLabel(kInstallToHidden);
  m_editHidden.MoveWindow(586, 586, 399, 26, TRUE);
  placeButton(kBrowseHidden, TRUE);
  placeLabel(kInstallTo);
  m_editInstallPath.MoveWindow(450, 552, 325, 16, TRUE);
  // The free-space text at the end is computed from this same default path, not read back from the
  // field.
  m_editInstallPath.SetWindowText(g_szDefaultInstallPath);
  placeButton(kBrowseShown, TRUE);
  placeLabel(kFreeSpace);
  m_barDownload.MoveWindow(411, 573, 382, 12, TRUE);
  m_barDownload.SetRange(0, 100);
  m_barDownload.SetPos(0, L"");
  m_barExtract.MoveWindow(302, 651, 997, 6, TRUE);
  m_barExtract.SetRange(0, 100);
  // Set through the window's own setter rather than the bar directly.
  SetExtractPos(0);
  for (const LabelPlace& l : kProgressLabels) placeLabel(l);

  // The same spinner stop sequence as a pause: the timer is killed too, so no stray spinner step
  // runs before a start.
  m_gifSpinner.Stop();
  m_gifSpinner.ShowWindow(SW_HIDE);
  m_lblVerify.ShowWindow(SW_HIDE);
  KillTimer(kSpinnerTimer);
  m_btnClose.SetToolTip(L"", TRUE);
  m_btnMinimize.SetToolTip(L"", TRUE);

  for (const ButtonPlace& b : kButtons) (this->*b.button).ShowWindow(b.shown ? SW_SHOW : SW_HIDE);
  // The progress view stays hidden until StartDownload with reset shows its bar and labels.
  for (CWnd* w : {static_cast<CWnd*>(&m_btnHidden1), static_cast<CWnd*>(&m_btnHidden2),
                  static_cast<CWnd*>(&m_btnHidden3), static_cast<CWnd*>(&m_btnHidden4),
                  static_cast<CWnd*>(&m_lblInstallTo), static_cast<CWnd*>(&m_editHidden),
                  static_cast<CWnd*>(&m_btnBrowse), static_cast<CWnd*>(&m_barDownload),
                  static_cast<CWnd*>(&m_barExtract), static_cast<CWnd*>(&m_lblStatus),
                  static_cast<CWnd*>(&m_lblAmount), static_cast<CWnd*>(&m_lblSpeed),
                  static_cast<CWnd*>(&m_lblTimeLeft)})
    w->ShowWindow(SW_HIDE);
  // The setup view: StartDownload with reset hides this same list of controls.
  for (CWnd* w : {static_cast<CWnd*>(&m_chkAgree), static_cast<CWnd*>(&m_lblAgree),
                  static_cast<CWnd*>(&m_lnkAgreement), static_cast<CWnd*>(&m_lblInstallTo2),
                  static_cast<CWnd*>(&m_editInstallPath), static_cast<CWnd*>(&m_btnBrowse2),
                  static_cast<CWnd*>(&m_lblFreeSpace)})
    w->ShowWindow(SW_SHOW);
  // Only hidden when the dialog has that item; a missing one is skipped.
  if (HWND unused = ::GetDlgItem(m_hWnd, IDC_UNUSED_STATIC)) ::ShowWindow(unused, SW_HIDE);

  SetLabelText(m_lblFreeSpace, FreeSpaceText(g_szDefaultInstallPath));
  // No erase: OnPaint draws the whole client area itself, from black up.
  Invalidate(FALSE);
  return 1;
}
