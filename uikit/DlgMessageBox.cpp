// CDlgMessageBox: placement over the owner, the buttons' skins and the painted picture and text.
#include "uikit/DlgMessageBox.h"

#include "framework/MemDC.h"
#include "uikit/DialogKeyFilter.h"
#include "uikit/SkinIds.h"

CDlgMessageBox::CDlgMessageBox(CWnd* parent)
    : CDialog(kDlgMessageBox, parent), m_pBackground(new CGdiPlusPngResource) {
  // The background is loaded here so OnInitDialog can size the box from it.
  m_pBackground->Load(kPngMsgBoxBack, L"PNG", nullptr);
}

CDlgMessageBox::~CDlgMessageBox() {
  delete m_pBackground;
  m_btnConfirm.DestroyWindow();
  m_btnCancel.DestroyWindow();
  m_btnClose.DestroyWindow();
}

POINT CDlgMessageBox::PlaceOnOwner(const RECT& owner, int width, int height) {
  POINT p;
  p.x = owner.left + ((owner.right - owner.left) - width) / 2;
  p.y = owner.top + ((owner.bottom - owner.top) - height) / 2 + 50;
  return p;
}

void CDlgMessageBox::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, kConfirmId, m_btnConfirm);
  DDX_Control(pDX, kCancelId, m_btnCancel);
  DDX_Control(pDX, kCloseId, m_btnClose);
}

BOOL CDlgMessageBox::PreTranslateMessage(MSG* pMsg) {
  if (IsSwallowedDialogKey(pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgMessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  int w = static_cast<int>(m_pBackground->GetWidth());
  int h = static_cast<int>(m_pBackground->GetHeight());
  // The caller must set m_rcOwner before DoModal. After this step it holds the box's own
  // rectangle, which OnPaint reads for its size. If the background failed to load, that size is 0
  // by 0.
  POINT at = PlaceOnOwner(m_rcOwner, w, h);
  m_rcOwner = {at.x, at.y, at.x + w, at.y + h};
  MoveWindow(at.x, at.y, w, h, TRUE);

  // The button positions are fixed pixels within the box's client area.
  m_btnConfirm.MoveWindow(190, 120, 120, 60, TRUE);
  m_btnCancel.MoveWindow(70, 120, 110, 60, TRUE);
  m_btnClose.MoveWindow(335, 5, 16, 16, TRUE);
  // Each button shows the piece of the box's own picture that lies under it.
  struct Skin { CTButton& button; const unsigned* faces; } skins[] = {
      {m_btnCancel, kPngBoxCancel}, {m_btnConfirm, kPngBoxConfirm}, {m_btnClose, kPngBoxClose}};
  // Each faces array must hold at least three ids.
  for (const Skin& s : skins)
    s.button.SetImages(s.faces[0], s.faces[1], s.faces[2], kPngMsgBoxBack, TRUE, 0, 0, FALSE);
  return TRUE;
}

BOOL CDlgMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Confirm ends the box with OnOK. Cancel and the close button both end it with OnCancel. Any
  // other command goes to the base class.
  switch (LOWORD(wParam)) {
  case kConfirmId:
    OnOK();
    return TRUE;
  case kCancelId:
  case kCloseId:
    OnCancel();
    return TRUE;
  default:
    return CDialog::OnCommand(wParam, lParam);
  }
}

// OnSize only forwards to the base class.
void CDlgMessageBox::OnSize(UINT type, int cx, int cy) { CDialog::OnSize(type, cx, cy); }

void CDlgMessageBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  // The size comes from the rectangle OnInitDialog stored. Before that runs, the size is 0 by 0.
  int w = m_rcOwner.right - m_rcOwner.left, h = m_rcOwner.bottom - m_rcOwner.top;
  {
    CMemDC mem(dc, RECT{0, 0, w, h});  // the text goes on top once the picture is on the screen
    Gdiplus::Graphics graphics(mem);
    Gdiplus::SolidBrush fill(Gdiplus::Color(255, 107, 80, 80));
    // The solid colour is painted first, so it shows through wherever the picture is transparent.
    graphics.FillRectangle(&fill, 0, 0, w, h);
    if (m_pBackground->m_pImage)
      graphics.DrawImage(m_pBackground->m_pImage, 0, 0, static_cast<int>(m_pBackground->GetWidth()),
                         static_cast<int>(m_pBackground->GetHeight()));
    CGdiPlusPngResource icon;
    // The icon is loaded on every paint. If the load fails, it is simply not drawn.
    if (icon.Load(kPngMsgBoxIcon, L"PNG", nullptr))
      graphics.DrawImage(icon.m_pImage, 120, 50, static_cast<int>(icon.GetWidth()),
                         static_cast<int>(icon.GetHeight()));
  }

  LOGFONTW lf = {};
  lf.lfHeight = 18;
  lf.lfWeight = 700;
  wcscpy(lf.lfFaceName, L"微软雅黑");
  // The font is created per paint and is deleted only after the previous font is selected back.
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT text = {160, 60, 370, 210};
  // The message wraps within a fixed 210 by 150 rectangle.
  DrawTextW(dc, m_strMessage.GetString(), -1, &text, DT_WORDBREAK);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  EndPaint(m_hWnd, &ps);
}
