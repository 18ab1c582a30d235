// CWndCreateGuard: binds the next window this thread creates to an object, before WM_NCCREATE.
#pragma once
#include <winsock2.h>
#include <windows.h>

class CWnd;

// A CBT hook lives for the guard's scope: the first window created meanwhile on this thread
// (IME helper windows aside) is bound to the object. A plain dialog procedure never sees
// WM_CREATE; with the window bound this early, CDialog's OnCreate does.
class CWndCreateGuard {
public:
  explicit CWndCreateGuard(CWnd* wnd);
  ~CWndCreateGuard();
  CWndCreateGuard(const CWndCreateGuard&) = delete;
  CWndCreateGuard& operator=(const CWndCreateGuard&) = delete;

private:
  CWnd* m_previous;
  HHOOK m_hook;
  static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
};
