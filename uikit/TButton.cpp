// CTButton: image loading, tooltip, hover polling, press and the double-buffered face.
#include "uikit/TButton.h"

#include "framework/MemDC.h"
#include "uikit/SkinImages.h"

bool g_bTButtonHoverPainted = false;

namespace {
// The button that set the flag: hiding or destroying it clears the flag, so that a button shown
// in its place (Install, Continue and Play share one) still shows its hover face.
HWND g_hHoverPainter = nullptr;
}  // namespace

// The four holders exist from construction on, so SetImages can load into them at any time; the
// destructor deletes them.
CTButton::CTButton()
    : m_pNormal(new CGdiPlusPngResource),
      m_pHover(new CGdiPlusPngResource),
      m_pPressed(new CGdiPlusPngResource),
      m_pBackground(new CGdiPlusPngResource) {}

CTButton::~CTButton() {
  delete m_pNormal;
  delete m_pHover;
  delete m_pPressed;
  delete m_pBackground;
}

void CTButton::SetImages(UINT normalId, UINT hoverId, UINT pressedId, UINT backgroundId,
                         BOOL sliceAtOwnPosition, int originX, int originY,
                         BOOL useWindowBackground) {
  if (!AfxCheckWindowThread(m_hWnd, "CTButton::SetImages")) return;
  m_nNormalId = normalId;
  m_nHoverId = hoverId;
  m_nPressedId = pressedId;
  m_nBackgroundId = backgroundId;
  // DrawItem and DrawBackground skip any image whose m_pImage is null.
  m_pNormal->Load(normalId, L"PNG", nullptr);
  m_pHover->Load(hoverId, L"PNG", nullptr);
  m_pPressed->Load(pressedId, L"PNG", nullptr);
  m_pBackground->Load(backgroundId, L"PNG", nullptr);
  m_bSliceAtOwnPosition = sliceAtOwnPosition;
  m_nOriginX = originX;
  m_nOriginY = originY;
  m_bUseWindowBackground = useWindowBackground;
  if (m_hWnd) Invalidate(FALSE);
}

void CTButton::EnsureToolTip() {
  // Created lazily and only once, because PreTranslateMessage can run before any SetToolTip; it
  // starts inactive.
  if (m_toolTip.m_hWnd) return;
  m_toolTip.Create(this, 0);
  m_toolTip.Activate(FALSE);
  // A maximum width makes the tooltip wrap long text onto several lines, here at 400 pixels.
  m_toolTip.SetMaxTipWidth(400);
}

void CTButton::SetToolTip(LPCWSTR text, BOOL activate) {
  if (!text || !AfxCheckWindowThread(m_hWnd, "CTButton::SetToolTip")) return;
  EnsureToolTip();
  // Only the first call adds the tool, with the client rectangle of that moment; later calls only
  // change its text.
  if (m_toolTip.GetToolCount() == 0) {
    RECT r;
    GetClientRect(&r);
    m_toolTip.AddTool(this, text, &r, 1);
  }
  m_toolTip.UpdateTipText(text, this, 1);
  m_toolTip.Activate(activate);
}

BOOL CTButton::PreTranslateMessage(MSG* pMsg) {
  EnsureToolTip();
  // Mouse messages are relayed so the tooltip can tell when the cursor rests on the button.
  m_toolTip.RelayEvent(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

void CTButton::PreSubclassWindow() {
  // The low 16 style bits are kept, BS_OWNERDRAW is added, and TRUE redraws the button.
  SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) | BS_OWNERDRAW, TRUE);
  m_bHover = FALSE;
  m_bTimerArmed = FALSE;
}

void CTButton::OnMouseMove(UINT flags, CPoint pt) {
  // Armed once per visit; from then on OnTimer polls the cursor every 10 ms, since no leave
  // tracking is requested.
  if (!m_bTimerArmed) {
    m_bTimerArmed = TRUE;
    SetTimer(kHoverTimer, kHoverPeriodMs);
  }
  CButton::OnMouseMove(flags, pt);
}

void CTButton::OnTimer(UINT_PTR id) {
  POINT cursor;
  GetCursorPos(&cursor);
  RECT r;
  GetWindowRect(&r);
  // Both rectangle and cursor are in screen coordinates.
  if (PtInRect(&r, cursor)) {
    m_bHover = TRUE;
    // Only the first tick after the flag was cleared repaints: with the cursor at rest on the
    // button, tick one invalidates and sets the flag, and every later tick skips.
    if (!g_bTButtonHoverPainted) {
      Invalidate(FALSE);
      g_bTButtonHoverPainted = true;
      g_hHoverPainter = m_hWnd;
    }
  } else {
    // Cursor outside: press and hover end, the shared flag clears, polling stops and the normal
    // face is painted.
    m_bPressed = false;
    m_bHover = FALSE;
    g_bTButtonHoverPainted = false;
    g_hHoverPainter = nullptr;
    KillTimer(kHoverTimer);
    m_bTimerArmed = FALSE;
    Invalidate(FALSE);
  }
  CButton::OnTimer(id);
}

void CTButton::LeaveHover() {
  if (m_bTimerArmed) KillTimer(kHoverTimer);
  m_bTimerArmed = FALSE;
  m_bHover = FALSE;
  m_bPressed = false;
  // The flag is cleared only if this button set it, so another button's hover paint stays
  // recorded.
  if (g_hHoverPainter == m_hWnd) {
    g_bTButtonHoverPainted = false;
    g_hHoverPainter = nullptr;
  }
}

LRESULT CTButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Hidden by ShowWindow or SetWindowPos: the cursor may still be where it was.
  if (message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW))
    LeaveHover();
  // Every message, including the one that triggered LeaveHover, still reaches the base procedure.
  return CButton::WindowProc(message, wParam, lParam);
}

void CTButton::OnDestroy() {
  LeaveHover();
  CButton::OnDestroy();
}

void CTButton::OnLButtonDown(UINT flags, CPoint pt) {
  // The pressed face stays until the cursor is seen outside the button.
  m_bPressed = true;
  CButton::OnLButtonDown(flags, pt);
}

// The face paints the whole client area, so no erase is needed.
BOOL CTButton::OnEraseBkgnd(HDC) { return FALSE; }

void CTButton::OnSize(UINT type, int cx, int cy) { CButton::OnSize(type, cx, cy); }

void CTButton::DrawBackground(Gdiplus::Graphics& graphics, int cw, int ch) {
  RECT r;
  GetWindowRect(&r);
  // Screen coordinates become the parent's client coordinates, the space in which the slice is
  // taken.
  if (HWND parent = ::GetParent(m_hWnd)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  // The slice is taken at the button's own place in its parent, or at the fixed origin (450, 10
  // unless set).
  int sx = m_bSliceAtOwnPosition ? r.left : m_nOriginX;
  int sy = m_bSliceAtOwnPosition ? r.top : m_nOriginY;
  Gdiplus::Rect to(0, 0, cw, ch);
  if (m_bUseWindowBackground) {
    // The source slice is the window's size, scaled into the client size cw by ch.
    if (g_pBackgroundPng && g_pBackgroundPng->m_pImage)
      graphics.DrawImage(g_pBackgroundPng->m_pImage, to, sx, sy, r.right - r.left,
                         r.bottom - r.top, Gdiplus::UnitPixel);
  } else if (m_pBackground->m_pImage) {
    graphics.DrawImage(m_pBackground->m_pImage, to, sx, sy, cw, ch, Gdiplus::UnitPixel);
  }
}

void CTButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  RECT c;
  GetClientRect(&c);
  CMemDC mem(dis->hDC, c);
  Gdiplus::Graphics graphics(mem);
  DrawBackground(graphics, c.right - c.left, c.bottom - c.top);
  CGdiPlusPngResource* face = m_pNormal;
  // A disabled button shows the pressed face, and pressed wins over hover.
  if ((dis->itemState & ODS_DISABLED) || m_bPressed)
    face = m_pPressed;
  else if (m_bHover)
    face = m_pHover;
  // The face is drawn at its own size from the top-left corner.
  if (face->m_pImage)
    graphics.DrawImage(face->m_pImage, 0, 0, face->GetWidth(), face->GetHeight());
}
