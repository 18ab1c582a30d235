// CUiThread: how a worker thread hands an action to the UI thread, in order.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>

// Widgets, timers and windows are touched only on the UI thread. A worker wraps such work in a
// callable and posts it; the UI thread runs the callables one by one in posting order from
// whatever message loop it is in (the application's, a dialog's modal loop, a message box's).
class CUiThread {
public:
  // Makes the calling thread the UI thread (AfxWinMain does it). TRUE when it is.
  static BOOL Attach();
  // Drops the hand-off window and the actions still queued (on the UI thread only).
  static void Detach();
  static BOOL IsUiThread();
  static DWORD GetThreadId();
  // Queues action for the UI thread; FALSE when there is none or its queue is full (the action
  // is then dropped). Also from the UI thread itself the action runs later, after those queued.
  static BOOL Post(std::function<void()> action);
  // Runs action on the UI thread and returns when it has run; on the UI thread it runs now.
  // The caller must not hold anything the UI thread is waiting for.
  static BOOL Send(std::function<void()> action);
};

inline BOOL AfxRunOnUiThread(std::function<void()> action) { return CUiThread::Post(std::move(action)); }
inline BOOL AfxRunOnUiThreadAndWait(std::function<void()> action) { return CUiThread::Send(std::move(action)); }
