// CTranslucentDialog: placement, companion, drag and the frame's own messages.
#include "uikit/TranslucentDialog.h"

#include "uikit/SkinImages.h"

CTranslucentDialog::CTranslucentDialog(UINT templateId, int, CWnd* parent)
    : CDialog(templateId, parent) {}

CTranslucentDialog::~CTranslucentDialog() {
  delete m_pStandardDlg;
  m_pStandardDlg = nullptr;
  delete g_pBackgroundPng;
  g_pBackgroundPng = nullptr;
  delete g_pBannerPng;
  g_pBannerPng = nullptr;
  m_renderItems.clear();
}

POINT CTranslucentDialog::CentredOrigin(const RECT& adjusted, const RECT& work) {
  int w = adjusted.right - adjusted.left, h = adjusted.bottom - adjusted.top;
  POINT p;
  p.x = work.left + ((work.right - work.left) - w) / 2;
  p.y = work.top + ((work.bottom - work.top) - h) / 2;
  return p;
}

int CTranslucentDialog::OnCreate(LPCREATESTRUCTW cs) {
  int w = static_cast<int>(g_pBackgroundPng->GetWidth());
  int h = static_cast<int>(g_pBackgroundPng->GetHeight());
  POINT at = {0, 0};
  if (m_bCenterOnCreate) {
    // Placed by the size with the template's caption and borders, as the dialog would be.
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, GetStyle(), FALSE);
    RECT work = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    at = CentredOrigin(r, work);
  }
  if (CDialog::OnCreate(cs) == -1) return -1;
  ModifyStyle(WS_CAPTION, WS_POPUP);
  MoveWindow(at.x, at.y, w, h, TRUE);
  return 0;
}

BOOL CTranslucentDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyleEx(0, WS_EX_LAYERED);
  m_blend.BlendOp = AC_SRC_OVER;
  m_blend.BlendFlags = 0;
  m_blend.SourceConstantAlpha = 255;
  m_blend.AlphaFormat = AC_SRC_ALPHA;
  InitRenderItems();
  RenderLayeredWindow();
  m_pStandardDlg = CreateCompanionDialog();
  if (m_pStandardDlg) {
    m_pStandardDlg->CreateAndShow();
    // The frame was placed before the companion existed, and showing it sends no new
    // WM_MOVE/WM_SIZE pair: put the companion on the client area now, as that pair would.
    RECT client;
    GetClientRect(&client);
    POINT origin = {0, 0};
    ClientToScreen(&origin);
    m_pStandardDlg->SetWindowPos(nullptr, origin.x, origin.y, client.right, client.bottom,
                                 SWP_NOZORDER);
  }
  SetTimer(kTranslucentRenderTimer, kTranslucentRenderPeriodMs);
  return TRUE;
}

void CTranslucentDialog::OnRenderRequest(int) { RenderLayeredWindow(); }

BOOL CTranslucentDialog::OnEraseBkgnd(HDC) { return TRUE; }

void CTranslucentDialog::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  if (m_pStandardDlg && m_pStandardDlg->m_hWnd)
    m_pStandardDlg->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CTranslucentDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (m_pStandardDlg && m_pStandardDlg->m_hWnd)
    m_pStandardDlg->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

void CTranslucentDialog::OnLButtonDown(UINT flags, CPoint pt) {
  RenderLayeredWindow();
  // The system's move loop; it returns when the button is released.
  if (m_bEnableDrag) SendMessage(WM_SYSCOMMAND, 0xF012, 0);
  CDialog::OnLButtonDown(flags, pt);
}

void CTranslucentDialog::OnLButtonUp(UINT flags, CPoint pt) { CDialog::OnLButtonUp(flags, pt); }

void CTranslucentDialog::OnTimer(UINT_PTR id) {
  if (id == kTranslucentRenderTimer) {
    RenderLayeredWindow();
    if (m_bRaiseCompanion && m_pStandardDlg && m_pStandardDlg->m_hWnd)
      ::SetWindowPos(m_pStandardDlg->m_hWnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_bRaiseCompanion = false;
  }
  CDialog::OnTimer(id);
}

LRESULT CTranslucentDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_TRANSLUCENT_REDRAW:
    if (wParam != 1) {
      RenderLayeredWindow();
      if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
    }
    return 1;
  case WM_TRANSLUCENT_MINIMIZE:
    ShowWindow(SW_SHOWMINIMIZED);
    return 1;
  case WM_TRANSLUCENT_RESTORE: {
    ShowWindow(SW_SHOWNORMAL);
    ShowWindow(SW_SHOW);
    RECT r;
    GetWindowRect(&r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Topmost and back: to the top of the z-order without staying topmost.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, r.left, r.top, w, h, SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, r.left, r.top, w, h, SWP_NOSIZE);
    return 1;
  }
  case WM_WINDOWPOSCHANGED:
    // Wine maps the frame's X window above a companion shown before it, although the companion
    // is above the frame in the window order: the next render puts it back on top.
    if (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) m_bRaiseCompanion = true;
    return CDialog::WindowProc(message, wParam, lParam);
  default:
    return CDialog::WindowProc(message, wParam, lParam);
  }
}
