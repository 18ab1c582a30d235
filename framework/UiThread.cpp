// CUiThread: a message-only window on the UI thread runs the actions that carry posted messages.
#include "framework/UiThread.h"

#include <atomic>

namespace {

const UINT kPosted = WM_APP + 1;  // lParam: a heap std::function, deleted after running
const UINT kSent = WM_APP + 2;    // lParam: the caller's std::function
std::atomic<HWND> g_window{nullptr};
std::atomic<DWORD> g_threadId{0};

void RunGuarded(std::function<void()>& action) {
  try {
    if (action) action();
  } catch (...) {
    OutputDebugStringA("CUiThread: an action threw; it is dropped\n");
  }
}

LRESULT CALLBACK HandOffProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPosted) {
    auto* action = reinterpret_cast<std::function<void()>*>(lParam);
    RunGuarded(*action);
    delete action;
    return 0;
  }
  if (message == kSent) {
    RunGuarded(*reinterpret_cast<std::function<void()>*>(lParam));
    return 0;
  }
  if (message == WM_DESTROY) {
    // Actions still queued are freed without running: their window is gone.
    MSG msg;
    while (PeekMessageW(&msg, h, kPosted, kPosted, PM_REMOVE))
      delete reinterpret_cast<std::function<void()>*>(msg.lParam);
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

}  // namespace

BOOL CUiThread::Attach() {
  if (IsUiThread()) return TRUE;
  if (g_window.load()) return FALSE;  // another thread is the UI thread
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &HandOffProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RvUiThread";
  RegisterClassExW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  if (!h) return FALSE;
  g_threadId = GetCurrentThreadId();
  g_window = h;
  return TRUE;
}

void CUiThread::Detach() {
  if (!IsUiThread()) return;
  HWND h = g_window.exchange(nullptr);
  g_threadId = 0;
  DestroyWindow(h);
}

BOOL CUiThread::IsUiThread() {
  return g_window.load() != nullptr && g_threadId.load() == GetCurrentThreadId();
}

DWORD CUiThread::GetThreadId() { return g_threadId.load(); }

BOOL CUiThread::Post(std::function<void()> action) {
  HWND h = g_window.load();
  if (!h) return FALSE;
  auto* heap = new std::function<void()>(std::move(action));
  if (PostMessageW(h, kPosted, 0, reinterpret_cast<LPARAM>(heap))) return TRUE;
  delete heap;
  return FALSE;
}

BOOL CUiThread::Send(std::function<void()> action) {
  if (IsUiThread()) {
    RunGuarded(action);
    return TRUE;
  }
  HWND h = g_window.load();
  if (!h) return FALSE;
  SendMessageW(h, kSent, 0, reinterpret_cast<LPARAM>(&action));
  return TRUE;
}
