// CWnd: one window object bound to one HWND; messages reach it as virtual On... handlers.
// See framework/README.md for how the widget kit and the application build on it.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include "framework/Point.h"
#include "framework/Rect.h"
#include "framework/String.h"
#include "framework/ThreadCheck.h"

class CWnd {
public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // --- binding: the object bound to a window (creation or subclassing), or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // The bound object, else a wrapper owned by the framework that lives while the window does
  // (it is never subclassed: its handlers never run). Null for a null handle.
  static CWnd* FromHandle(HWND hWnd);

  // --- creation: the object is bound before WM_NCCREATE, so OnCreate runs on it.
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                        int x, int y, int cx, int cy, HWND parent, HMENU menuOrId,
                        LPVOID param = nullptr);
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id, LPVOID param = nullptr);
  BOOL DestroyWindow();
  // A class of our own for plain windows (background brush, arrow cursor, double-clicks).
  static LPCWSTR RegisterDefaultClass();

  // --- subclassing an existing window (a template's control): PreSubclassWindow runs first.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // --- message processing.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's previous procedure (or DefWindowProc) for the message being handled now.
  LRESULT Default();
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void PreSubclassWindow() {}
  virtual BOOL PreCreateWindow(CREATESTRUCTW&) { return TRUE; }
  // After the last message (WM_NCDESTROY) once the handle is unbound; may delete the object.
  virtual void PostNcDestroy() {}

  // Commands and notifications of children: a child bound to an object first gets them reflected
  // (OnChildNotify); only when it does not handle them do these run on the parent.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Reflection: WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR* sent to the
  // parent arrive here on the child. TRUE with *pResult means handled.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnReflectedCommand(UINT notifyCode) { (void)notifyCode; return FALSE; }
  virtual BOOL OnReflectedNotify(NMHDR* nmhdr, LRESULT* pResult) { (void)nmhdr; (void)pResult; return FALSE; }
  // Reflected WM_CTLCOLOR*: a brush handles it, null leaves it to the parent's OnCtlColor.
  virtual HBRUSH CtlColor(HDC hdc, UINT ctlType) { (void)hdc; (void)ctlType; return nullptr; }

  // --- handlers; each base version gives the message its default processing.
  virtual int OnCreate(LPCREATESTRUCTW cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnClose();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC hdc);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnMouseMove(UINT flags, CPoint pt);
  virtual void OnLButtonDown(UINT flags, CPoint pt);
  virtual void OnLButtonUp(UINT flags, CPoint pt);
  virtual void OnLButtonDblClk(UINT flags, CPoint pt);
  virtual void OnRButtonDown(UINT flags, CPoint pt);
  virtual void OnRButtonUp(UINT flags, CPoint pt);
  virtual void OnMouseHover(UINT flags, CPoint pt);
  virtual void OnMouseLeave();
  virtual int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnSetFocus(CWnd* oldWnd);
  virtual void OnKillFocus(CWnd* newWnd);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual HCURSOR OnQueryDragIcon();
  // The parent's answer to WM_CTLCOLOR* when the child did not answer it through CtlColor.
  virtual HBRUSH OnCtlColor(HDC hdc, CWnd* child, UINT ctlType);
  virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);

  // --- thin wrappers, one Win32 call each. Showing, enabling and timers are refused (FALSE)
  // off the window's thread, after the wrong-thread handler heard of it (see ThreadCheck.h).
  BOOL ShowWindow(int cmd) { return AfxCheckWindowThread(m_hWnd, "ShowWindow") && ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return AfxCheckWindowThread(m_hWnd, "EnableWindow") && ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
  void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
  void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(LPRECT r) const;
  void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(LPRECT r) const;
  void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  CString GetWindowText() const { CString s; GetWindowText(s); return s; }
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
    return AfxCheckWindowThread(m_hWnd, "SetTimer") ? ::SetTimer(m_hWnd, id, elapse, proc) : 0;
  }
  BOOL KillTimer(UINT_PTR id) { return AfxCheckWindowThread(m_hWnd, "KillTimer") && ::KillTimer(m_hWnd, id); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(LPCRECT r = nullptr, HRGN rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
  // Remove and add style bits; with flags, SetWindowPos applies them (e.g. SWP_FRAMECHANGED).
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  // Centre on the alternate window, else the owner (parent's client area for a child), else the
  // work area; kept inside the work area.
  void CenterWindow(CWnd* alternate = nullptr);
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
  LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, m, w, l); }
  BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageW(m_hWnd, m, w, l); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  HDC GetDC() { return ::GetDC(m_hWnd); }
  int ReleaseDC(HDC hdc) { return ::ReleaseDC(m_hWnd, hdc); }
  void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  HICON SetIcon(HICON icon, BOOL big) { return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon))); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

protected:
  // The message being handled now on this thread, for Default. It lives per thread, saved and
  // restored around nested dispatch, never in the object: a handler may delete its own object.
  // defResult keeps what Default returned, which is the answer of a handler without a result.
  struct CurrentMessage { UINT message; WPARAM wParam; LPARAM lParam; LRESULT defResult; };
  static CurrentMessage& Current();
  WNDPROC m_pfnSuper = nullptr;  // the window's procedure before ours, if we subclassed it

  // Tells the dispatches of this object on this thread's stack that it is gone (destructor).
  void MarkDeletedInDispatch();
  // Binds the handle and puts our procedure in front of the window's own.
  BOOL Bind(HWND hWnd);
  // Gives the handle back: our procedure out, the map entry gone, m_hWnd null.
  void Unbind();
  // Message cracking: calls the handler for the message; FALSE when none exists for it.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Offers a message that reports on a child to that child first (see OnChildNotify).
  static BOOL ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class CWndCreateGuard;
};

// The procedure of every window bound to an object.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The pre-translate walk: offers msg to PreTranslateMessage of every bound window from its
// target up to its top-level owner (stopping after the application's main window), then to the
// application. TRUE means a window took it: it is neither translated nor dispatched.
BOOL AfxPreTranslateMessage(MSG* pMsg);
// One GetMessage/pre-translate/dispatch step of a message loop; FALSE on WM_QUIT, which is
// re-posted for the outer loops, and on a GetMessage error, which posts a quit (exit code -1).
BOOL AfxPumpMessage();
// Where AfxPumpMessage takes its messages from (GetMessageW); a test puts a failing one in.
// Returns the previous one; null restores GetMessageW.
using AfxGetMessageFn = BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT);
AfxGetMessageFn AfxSetGetMessage(AfxGetMessageFn fn);
