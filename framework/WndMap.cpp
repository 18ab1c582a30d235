// The one place that binds an HWND to its CWnd: the handle map, the creation hook, AfxWndProc.
#include "framework/Wnd.h"
#include "framework/WndCreateGuard.h"

#include <memory>
#include <unordered_map>

namespace {

SRWLOCK g_mapLock = SRWLOCK_INIT;
std::unordered_map<HWND, CWnd*>& Map() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Wrappers that FromHandle hands out for windows no object owns; per thread, pruned of dead ones.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_wrappers;
thread_local CWnd* t_pending = nullptr;
thread_local HHOOK t_hook = nullptr;

// One record per AfxWndProc call on this thread's stack. A destructor that runs meanwhile (a
// handler deleting its own object, a parent deleting a child on its notification) marks its
// object's records, so that nothing touches the object once its handler returns.
struct DispatchFrame { CWnd* wnd; bool deleted; DispatchFrame* outer; };
thread_local DispatchFrame* t_frames = nullptr;

}  // namespace

CWnd::CurrentMessage& CWnd::Current() {
  thread_local CurrentMessage current = {0, 0, 0, 0};
  return current;
}

void CWnd::MarkDeletedInDispatch() {
  for (DispatchFrame* f = t_frames; f; f = f->outer)
    if (f->wnd == this) f->deleted = true;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  AcquireSRWLockShared(&g_mapLock);
  auto it = Map().find(hWnd);
  CWnd* found = it == Map().end() ? nullptr : it->second;
  ReleaseSRWLockShared(&g_mapLock);
  return found;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* bound = FromHandlePermanent(hWnd)) return bound;
  auto it = t_wrappers.find(hWnd);
  if (it != t_wrappers.end()) return it->second.get();
  if (t_wrappers.size() >= 64) {
    for (auto w = t_wrappers.begin(); w != t_wrappers.end();)
      w = ::IsWindow(w->first) ? std::next(w) : t_wrappers.erase(w);
  }
  auto wrapper = std::make_unique<CWnd>();
  wrapper->m_hWnd = hWnd;  // never bound: no handler of it runs
  CWnd* out = wrapper.get();
  t_wrappers.emplace(hWnd, std::move(wrapper));
  return out;
}

BOOL CWnd::Bind(HWND hWnd) {
  if (!hWnd || m_hWnd) return FALSE;
  AcquireSRWLockExclusive(&g_mapLock);
  bool taken = !Map().emplace(hWnd, this).second;
  ReleaseSRWLockExclusive(&g_mapLock);
  if (taken) return FALSE;
  t_wrappers.erase(hWnd);
  m_hWnd = hWnd;
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  m_pfnSuper = old == &AfxWndProc ? nullptr : old;
  return TRUE;
}

void CWnd::Unbind() {
  if (!m_hWnd) return;
  // Put the previous procedure back only if nobody subclassed the window after us.
  if (m_pfnSuper &&
      reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  AcquireSRWLockExclusive(&g_mapLock);
  auto it = Map().find(m_hWnd);
  if (it != Map().end() && it->second == this) Map().erase(it);
  ReleaseSRWLockExclusive(&g_mapLock);
  m_hWnd = nullptr;
  m_pfnSuper = nullptr;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd) return DefWindowProcW(hWnd, message, wParam, lParam);
  CWnd::CurrentMessage& current = CWnd::Current();
  const CWnd::CurrentMessage saved = current;
  current = {message, wParam, lParam, 0};
  DispatchFrame frame = {wnd, false, t_frames};
  t_frames = &frame;
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (...) {
    // No exception may cross into the system's code that called us.
    OutputDebugStringA("AfxWndProc: a handler threw; the message is dropped\n");
  }
  t_frames = frame.outer;
  current = saved;
  if (frame.deleted) return result;  // the handler deleted the object: it is not touched again
  if (message == WM_NCDESTROY) {
    if (wnd->m_hWnd == hWnd) wnd->Unbind();
    wnd->PostNcDestroy();  // may delete the object: nothing touches it afterwards
  }
  return result;
}

CWndCreateGuard::CWndCreateGuard(CWnd* wnd) : m_previous(t_pending), m_hook(nullptr) {
  t_pending = wnd;
  m_hook = SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
  std::swap(m_hook, t_hook);  // t_hook is ours now; m_hook keeps the outer guard's
}

CWndCreateGuard::~CWndCreateGuard() {
  if (t_hook) UnhookWindowsHookEx(t_hook);
  t_hook = m_hook;
  t_pending = m_previous;
}

LRESULT CALLBACK CWndCreateGuard::CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = t_hook;
  if (code == HCBT_CREATEWND && t_pending) {
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    wchar_t cls[32] = L"";
    GetClassNameW(hWnd, cls, 32);
    // The input-method helper windows that the system makes on the side are not ours.
    if (_wcsicmp(cls, L"IME") != 0 && _wcsicmp(cls, L"MSCTFIME UI") != 0) {
      CWnd* wnd = t_pending;
      t_pending = nullptr;
      wnd->Bind(hWnd);
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}
