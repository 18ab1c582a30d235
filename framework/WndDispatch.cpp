// CWnd: message cracking into the virtual On... handlers, and their default versions.
#include "framework/Wnd.h"

namespace {

// Runs a handler without a result of its own: the message answers what Default returned.
template <typename F>
BOOL Void(LRESULT* pResult, const LRESULT& defResult, F handler) {
  // The handler runs first, and its base version calls Default, which leaves the previous
  // procedure's answer in defResult. defResult comes by reference, so it is read only now. An
  // override that never calls Default answers 0, the value AfxWndProc starts each message with.
  handler();
  *pResult = defResult;
  return TRUE;
}

// Null for a null handle; an unbound window yields a wrapper whose handlers never run.
CWnd* Wnd(WPARAM w) { return CWnd::FromHandle(reinterpret_cast<HWND>(w)); }

bool IsButton(HWND h) {
  // A class name longer than 15 characters is cut short and cannot equal Button; a failed
  // GetClassNameW returns 0, so the answer is false.
  wchar_t cls[16] = L"";
  return GetClassNameW(h, cls, 16) && _wcsicmp(cls, L"Button") == 0;
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // A reference into this thread's record, so the lambdas below see what Default stores while they
  // run.
  const LRESULT& def = Current().defResult;
  CPoint pt(lParam);
  switch (message) {
  case WM_COMMAND:
    // lParam is zero for menu and accelerator commands: they have no child to reflect to, skip the
    // button check and go straight to OnCommand.
    if (lParam && ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, pResult))
      return TRUE;
    *pResult = 0;
    // Of a button's notifications only the click reaches command handlers, as with MFC's click
    // handlers: an owner-drawn button also reports a double-click (BN_DOUBLECLICKED), and a
    // handler switching on the id alone would run twice.
    if (lParam && HIWORD(wParam) != BN_CLICKED && IsButton(reinterpret_cast<HWND>(lParam)))
      return TRUE;
    return OnCommand(wParam, lParam);
  case WM_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && ReflectToChild(hdr->hwndFrom, message, wParam, lParam, pResult)) return TRUE;
    *pResult = 0;
    return OnNotify(wParam, lParam, pResult);
  }
  case WM_DRAWITEM: {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // Menu items have no child window, so they are not reflected; the parent's OnDrawItem handles
    // them and any item the child refuses.
    if (dis->CtlType != ODT_MENU && ReflectToChild(dis->hwndItem, message, wParam, lParam, pResult))
      return TRUE;
    return Void(pResult, def, [&] { OnDrawItem(static_cast<int>(wParam), dis); });
  }
  case WM_MEASUREITEM: {
    auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    // No handle comes with this message, so the child is found by its id; when the child does not
    // take it, no handler here runs and FALSE leaves it unhandled.
    if (mis->CtlType == ODT_MENU) return FALSE;
    return ReflectToChild(::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID)), message, wParam,
                          lParam, pResult);
  }
  case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
    HWND child = reinterpret_cast<HWND>(lParam);
    // A dialog's WM_CTLCOLORDLG names the dialog itself, so it is not reflected to itself. The
    // type is the offset from WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC gives 6, which is
    // CTLCOLOR_STATIC.
    if (child != m_hWnd && ReflectToChild(child, message, wParam, lParam, pResult)) return TRUE;
    *pResult = reinterpret_cast<LRESULT>(
        OnCtlColor(reinterpret_cast<HDC>(wParam), FromHandle(child), message - WM_CTLCOLORMSGBOX));
    return TRUE;
  }
  // OnCreate's int is the answer: -1 cancels the creation, 0 lets it go on.
  case WM_CREATE:
    *pResult = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
    return TRUE;
  case WM_DESTROY: return Void(pResult, def, [&] { OnDestroy(); });
  case WM_NCDESTROY: return Void(pResult, def, [&] { OnNcDestroy(); });
  case WM_CLOSE: return Void(pResult, def, [&] { OnClose(); });
  case WM_PAINT: return Void(pResult, def, [&] { OnPaint(); });
  case WM_ERASEBKGND:
    *pResult = OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    return TRUE;
  case WM_SIZE:
    // The low and high words are the new client width and height: lParam 0x01E00280 gives 640 by
    // 480.
    return Void(pResult, def, [&] { OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
  case WM_MOVE: return Void(pResult, def, [&] { OnMove(pt.x, pt.y); });
  case WM_SHOWWINDOW:
    return Void(pResult, def, [&] { OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); });
  case WM_TIMER: return Void(pResult, def, [&] { OnTimer(wParam); });
  case WM_MOUSEMOVE: return Void(pResult, def, [&] { OnMouseMove(static_cast<UINT>(wParam), pt); });
  case WM_LBUTTONDOWN: return Void(pResult, def, [&] { OnLButtonDown(static_cast<UINT>(wParam), pt); });
  case WM_LBUTTONUP: return Void(pResult, def, [&] { OnLButtonUp(static_cast<UINT>(wParam), pt); });
  case WM_LBUTTONDBLCLK: return Void(pResult, def, [&] { OnLButtonDblClk(static_cast<UINT>(wParam), pt); });
  case WM_RBUTTONDOWN: return Void(pResult, def, [&] { OnRButtonDown(static_cast<UINT>(wParam), pt); });
  case WM_RBUTTONUP: return Void(pResult, def, [&] { OnRButtonUp(static_cast<UINT>(wParam), pt); });
  case WM_MOUSEHOVER: return Void(pResult, def, [&] { OnMouseHover(static_cast<UINT>(wParam), pt); });
  case WM_MOUSELEAVE: return Void(pResult, def, [&] { OnMouseLeave(); });
  case WM_MOUSEACTIVATE:
    *pResult = OnMouseActivate(Wnd(wParam), LOWORD(lParam), HIWORD(lParam));
    return TRUE;
  case WM_SETCURSOR:
    *pResult = OnSetCursor(Wnd(wParam), LOWORD(lParam), HIWORD(lParam));
    return TRUE;
  case WM_KEYDOWN:
    // The low word of lParam is the repeat count, the high word the scan code and state flags.
    return Void(pResult, def, [&] { OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
  case WM_CHAR:
    return Void(pResult, def, [&] { OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); });
  case WM_SETFOCUS: return Void(pResult, def, [&] { OnSetFocus(Wnd(wParam)); });
  case WM_KILLFOCUS: return Void(pResult, def, [&] { OnKillFocus(Wnd(wParam)); });
  case WM_SYSCOMMAND:
    return Void(pResult, def, [&] { OnSysCommand(static_cast<UINT>(wParam), lParam); });
  case WM_QUERYDRAGICON:
    *pResult = reinterpret_cast<LRESULT>(OnQueryDragIcon());
    return TRUE;
  default:
    return FALSE;
  }
}

// Each base handler ignores its arguments and answers with Default, which replays the message as
// it arrived. An override that alters the arguments before calling the base does not pass the
// changes on.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
  // Default runs while the previous procedure is still known, because Unbind clears m_pfnSuper and
  // hands the window back. AfxWndProc then finds that m_hWnd is no longer this window's, skips its
  // own Unbind and calls PostNcDestroy.
  Default();
  Unbind();
}
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
HBRUSH CWnd::OnCtlColor(HDC, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
