// CWnd: creation, subclassing, default processing, reflection and the pre-translate walk.
#include "framework/Wnd.h"

#include "framework/WinApp.h"
#include "framework/WndCreateGuard.h"

CWnd::CWnd() = default;

CWnd::~CWnd() {
  MarkDeletedInDispatch();
  // Acts only when this object still holds the binding for its handle. A handle bound to another
  // object, or never bound, is left alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // Only the owning thread can destroy a window; elsewhere the binding is just dropped.
    if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) ::DestroyWindow(m_hWnd);
    Unbind();
  }
}

LPCWSTR CWnd::RegisterDefaultClass() {
  static const wchar_t kName[] = L"RvWnd";
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // Registers the class once per module. Later calls find it through GetClassInfoExW and only
  // return the name.
  if (!GetClassInfoExW(inst, kName, &wc)) {
    wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;  // the real procedure is put in front at creation
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kName;
    RegisterClassExW(&wc);
  }
  return kName;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                    int y, int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param) {
  // One object holds one window, so CreateEx on an object that already has a handle fails.
  if (m_hWnd) return FALSE;
  CREATESTRUCTW cs = {};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className ? className : RegisterDefaultClass();
  cs.lpszName = windowName;
  cs.style = style;
  cs.x = x; cs.y = y; cs.cx = cx; cs.cy = cy;
  cs.hwndParent = parent;
  cs.hMenu = menuOrId;
  cs.hInstance = GetModuleHandleW(nullptr);
  cs.lpCreateParams = param;
  // PreCreateWindow may change any field of cs, and FALSE cancels before any window exists.
  if (!PreCreateWindow(cs)) return FALSE;
  HWND created;
  {
    CWndCreateGuard guard(this);
    created = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y,
                              cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                              cs.lpCreateParams);
  }
  // Success needs the returned handle to be the one this object now holds. A window created but
  // not bound to this object counts as a failure.
  return created != nullptr && created == m_hWnd;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& r,
                  CWnd* parent, UINT id, LPVOID param) {
  // Create always adds WS_CHILD and turns the rectangle into position and size. For example,
  // {10,20,110,70} gives x 10, y 20, cx 100 and cy 50. The id travels in the menu slot as the
  // child id.
  return CreateEx(0, className, windowName, style | WS_CHILD, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Fails for a null handle, an object that already has a window, or a handle already bound to
  // some object.
  if (!hWnd || m_hWnd || FromHandlePermanent(hWnd)) return FALSE;
  // As in MFC, the object sees the handle before our procedure takes over its messages.
  m_hWnd = hWnd;
  PreSubclassWindow();
  // The handle is cleared again before Bind, so Bind starts from an object with no handle.
  m_hWnd = nullptr;
  return Bind(hWnd);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  // GetDlgItem gives null for an unknown id, so SubclassWindow then fails.
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  Unbind();
  return h;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Messages that OnWndMsg leaves unhandled fall through to DefWindowProc, and its result is
  // returned.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window's previous procedure gets the message first; other windows get the system
  // default.
  if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  CurrentMessage& current = Current();
  // Replays the message being dispatched, with its own parameters, and stores the result in the
  // current record.
  current.defResult = DefWindowProc(current.message, current.wParam, current.lParam);
  return current.defResult;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // HIWORD(wParam) is the notification code. A handled command answers 0.
    if (!OnReflectedCommand(HIWORD(wParam))) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) return OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam), pResult);
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // The type index is the offset from WM_CTLCOLORMSGBOX, so WM_CTLCOLORSTATIC gives 6. A null
    // brush means not handled.
    HBRUSH brush = CtlColor(reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX);
    if (!brush) return FALSE;
    *pResult = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* pResult) {
  CWnd* wnd = FromHandlePermanent(child);
  // Only a child that is bound to an object gets reflected messages.
  return wnd ? wnd->OnChildNotify(message, wParam, lParam, pResult) : FALSE;
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
  CWinApp* app = AfxGetApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  HWND stop = main ? main->m_hWnd : nullptr;
  // GetParent gives the owner of a popup, so the walk goes on from a dialog to its owner.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    BOOL taken = FALSE;
    try {
      taken = wnd && wnd->PreTranslateMessage(pMsg);
    } catch (...) {
      OutputDebugStringA("AfxPreTranslateMessage: a filter threw\n");
    }
    if (taken) return TRUE;
    // The main window's filter still runs before the walk stops, and windows above it are not
    // asked. With no main window, the walk goes on to the top.
    if (h == stop) break;
  }
  return app ? app->PreTranslateMessage(pMsg) : FALSE;
}

namespace {
// AfxPumpMessage reads messages through this function, and AfxSetGetMessage replaces it, with null
// restoring GetMessageW.
AfxGetMessageFn g_getMessage = &::GetMessageW;
}  // namespace

AfxGetMessageFn AfxSetGetMessage(AfxGetMessageFn fn) {
  AfxGetMessageFn previous = g_getMessage;
  g_getMessage = fn ? fn : &::GetMessageW;
  return previous;
}

BOOL AfxPumpMessage() {
  MSG msg = {};
  BOOL got = g_getMessage(&msg, nullptr, 0, 0);
  // GetMessage gives 0 for WM_QUIT and -1 for an error. A quit with exit code 3 is posted again as
  // PostQuitMessage(3).
  if (got == 0 || got == -1) {
    // Leave the quit for the outer loops too. A queue that cannot be read cannot be pumped by
    // them either: it ends every loop as a quit does.
    PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : -1);
    return FALSE;
  }
  // A message taken by a filter is neither translated nor dispatched.
  if (!AfxPreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return TRUE;
}
