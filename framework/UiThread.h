// CUiThread: how a worker thread hands an action to the UI thread, in order.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>

class CWnd;

// Widgets, timers and windows are touched only on the UI thread. A worker wraps such work in a
// callable and posts it; the UI thread runs the callables one by one in the order they were
// handed over (posted or sent), from whatever message loop it is in (the application's, a
// dialog's modal loop, a message box's). The queue is our own and has no bound: an action handed
// over is never lost, whatever the state of the thread's message queue.
class CUiThread {
public:
  // Makes the calling thread the UI thread (AfxWinMain does it). TRUE when it is. A UI thread
  // that ended without Detach leaves the place free.
  static BOOL Attach();
  // Drops the hand-off window and the actions still queued (on the UI thread only).
  static void Detach();
  static BOOL IsUiThread();
  static DWORD GetThreadId();

  // Queues action for the UI thread; FALSE only when there is no UI thread (or it has ended).
  // Also from the UI thread itself the action runs later, after those queued.
  static BOOL Post(std::function<void()> action);
  // Tied to a window: the action runs only while the window exists and, for an object, while
  // the object is still bound to it; it is dropped when the window (or a parent) is destroyed,
  // so it never runs on a freed object. FALSE also when there is no window. Post reads the
  // object's handle: the caller knows the object lives meanwhile (the main window outlives the
  // workers), or passes the handle.
  static BOOL Post(HWND window, std::function<void()> action);
  static BOOL Post(CWnd* window, std::function<void()> action);

  // Runs action on the UI thread, in order after every action handed over before it, and
  // returns when it has run: TRUE when it ran to its end, FALSE when it did not (no UI thread,
  // the UI thread ended or detached, the tied window was destroyed, the action threw). On the
  // UI thread it runs now. Never call it from a thread the UI thread may be waiting for: the
  // two would wait for each other.
  static BOOL Send(std::function<void()> action);
  static BOOL Send(HWND window, std::function<void()> action);
  static BOOL Send(CWnd* window, std::function<void()> action);
};

// How the hand-off posts its wake-up messages (PostMessageW). A test puts in one that fails, as
// PostMessage does when the thread's message queue is full; null restores PostMessageW.
using AfxPostMessageFn = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
AfxPostMessageFn AfxSetUiThreadPoster(AfxPostMessageFn fn);

inline BOOL AfxRunOnUiThread(std::function<void()> action) { return CUiThread::Post(std::move(action)); }
inline BOOL AfxRunOnUiThreadAndWait(std::function<void()> action) { return CUiThread::Send(std::move(action)); }
