// CUiThread: our own queue of actions, drained on the UI thread when a message-only window wakes.
#include "framework/UiThread.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "framework/Wnd.h"

namespace {

// "The queue has actions": at most one such message is pending at a time.
const UINT kWake = WM_APP + 1;
// Drains the queue also when no wake-up could be posted (the thread's message queue was full);
// a timer message needs no room in that queue.
const UINT_PTR kSafetyTimer = 1;
const UINT kSafetyPeriodMs = 100;

// What a Send waits for: set once, when its action ran or was dropped.
struct SendWait {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ran = false;  // written before done is set
  SendWait() = default;
  SendWait(const SendWait&) = delete;
  SendWait& operator=(const SendWait&) = delete;
  ~SendWait() {
    if (done) CloseHandle(done);
  }
};

struct Entry {
  std::function<void()> action;
  HWND window = nullptr;   // when set, the action is tied to this window
  CWnd* object = nullptr;  // ... and to this object being bound to it
  std::shared_ptr<SendWait> wait;
};

std::atomic<AfxPostMessageFn> g_post{&::PostMessageW};

// Everything below is guarded by g_lock.
SRWLOCK g_lock = SRWLOCK_INIT;
HWND g_window = nullptr;
DWORD g_threadId = 0;
HANDLE g_thread = nullptr;  // the UI thread, to see that it ended
HHOOK g_destroyHook = nullptr;
bool g_wakePending = false;
std::deque<Entry>& Queue() {
  static std::deque<Entry> queue;
  return queue;
}

class Lock {
public:
  Lock() { AcquireSRWLockExclusive(&g_lock); }
  ~Lock() { ReleaseSRWLockExclusive(&g_lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

bool EndedLocked() { return g_thread && WaitForSingleObject(g_thread, 0) == WAIT_OBJECT_0; }

void Finish(Entry& e, bool ran) {
  e.action = nullptr;  // the captures go before the sender learns the outcome
  if (e.wait) {
    e.wait->ran = ran;
    SetEvent(e.wait->done);
  }
}

void FinishAll(std::vector<Entry>& entries, bool ran) {
  for (Entry& e : entries) Finish(e, ran);
}

std::vector<Entry> TakeAllLocked() {
  std::vector<Entry> all;
  for (Entry& e : Queue()) all.push_back(std::move(e));
  Queue().clear();
  return all;
}

bool RunGuarded(std::function<void()>& action) {
  try {
    if (action) action();
    return true;
  } catch (...) {
    OutputDebugStringA("CUiThread: an action threw; it is dropped\n");
    return false;
  }
}

// A tied action runs only on its live window of this thread, still bound to its object.
bool Alive(const Entry& e) {
  if (!e.window) return true;
  if (!IsWindow(e.window) || GetWindowThreadProcessId(e.window, nullptr) != GetCurrentThreadId())
    return false;
  return !e.object || CWnd::FromHandlePermanent(e.window) == e.object;
}

void Run(Entry& e) {
  bool ran = Alive(e) && RunGuarded(e.action);
  Finish(e, ran);
}

void PostWake(HWND h) {
  if (g_post.load()(h, kWake, 0, 0)) return;
  Lock lock;  // the safety timer takes over
  g_wakePending = false;
}

// Runs the queued actions in order. An action may run a message loop (a modal dialog): a wake-up
// is pending whenever actions remain, so that loop goes on with them, still in order.
void Drain() {
  {
    Lock lock;
    g_wakePending = false;
  }
  for (;;) {
    Entry e;
    HWND wake = nullptr;
    {
      Lock lock;
      if (Queue().empty()) return;
      e = std::move(Queue().front());
      Queue().pop_front();
      if (!Queue().empty() && !g_wakePending) {
        g_wakePending = true;
        wake = g_window;
      }
    }
    if (wake) PostWake(wake);
    Run(e);
  }
}

// Drops the actions tied to a window of the UI thread that is being destroyed, or to its children.
LRESULT CALLBACK DestroyHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND) {
    HWND gone = reinterpret_cast<HWND>(wParam);
    std::vector<Entry> dropped;
    {
      Lock lock;
      auto& q = Queue();
      for (auto it = q.begin(); it != q.end();) {
        if (it->window && (it->window == gone || IsChild(gone, it->window))) {
          dropped.push_back(std::move(*it));
          it = q.erase(it);
        } else {
          ++it;
        }
      }
    }
    FinishAll(dropped, false);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK HandOffProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWake || (message == WM_TIMER && wParam == kSafetyTimer)) {
    Drain();
    return 0;
  }
  return DefWindowProcW(h, message, wParam, lParam);
}

// Queues e; FALSE when there is no live UI thread. thread (optional) gets a handle of it.
BOOL Enqueue(Entry e, HANDLE* thread) {
  HWND wake = nullptr;
  {
    Lock lock;
    if (!g_window || EndedLocked()) return FALSE;
    if (thread && !DuplicateHandle(GetCurrentProcess(), g_thread, GetCurrentProcess(), thread,
                                   SYNCHRONIZE, FALSE, 0))
      *thread = nullptr;
    Queue().push_back(std::move(e));
    if (!g_wakePending) {
      g_wakePending = true;
      wake = g_window;
    }
  }
  if (wake) PostWake(wake);
  return TRUE;
}

BOOL PostEntry(Entry e) { return Enqueue(std::move(e), nullptr); }

BOOL SendEntry(Entry e) {
  if (CUiThread::IsUiThread()) {
    bool ran = Alive(e) && RunGuarded(e.action);
    return ran ? TRUE : FALSE;
  }
  auto wait = std::make_shared<SendWait>();
  if (!wait->done) return FALSE;
  e.wait = wait;
  HANDLE thread = nullptr;
  if (!Enqueue(std::move(e), &thread)) return FALSE;
  // Also wakes when the UI thread ends with the action still queued.
  HANDLE handles[2] = {wait->done, thread};
  WaitForMultipleObjects(thread ? 2 : 1, handles, FALSE, INFINITE);
  if (thread) CloseHandle(thread);
  return WaitForSingleObject(wait->done, 0) == WAIT_OBJECT_0 && wait->ran;
}

Entry Untied(std::function<void()> action) {
  Entry e;
  e.action = std::move(action);
  return e;
}

// The entry of an action tied to a window that exists; false when it does not.
bool Tie(HWND window, CWnd* object, std::function<void()>& action, Entry& e) {
  if (!window || !IsWindow(window)) return false;
  e.action = std::move(action);
  e.window = window;
  e.object = object;
  return true;
}

}  // namespace

AfxPostMessageFn AfxSetUiThreadPoster(AfxPostMessageFn fn) {
  return g_post.exchange(fn ? fn : &::PostMessageW);
}

BOOL CUiThread::Attach() {
  DWORD me = GetCurrentThreadId();
  std::vector<Entry> stale;
  {
    Lock lock;
    if (g_window && g_threadId == me) return TRUE;
    if (g_window && !EndedLocked()) return FALSE;  // another thread is the UI thread
    // A UI thread that ended without Detach took its window along; what it left queued is
    // dropped.
    stale = TakeAllLocked();
    if (g_thread) CloseHandle(g_thread);
    g_thread = nullptr;
    g_window = nullptr;
    g_threadId = 0;
    g_destroyHook = nullptr;
    g_wakePending = false;

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &HandOffProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RvUiThread";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, me);
    if (!h || !thread || !SetTimer(h, kSafetyTimer, kSafetyPeriodMs, nullptr)) {
      if (h) DestroyWindow(h);
      if (thread) CloseHandle(thread);
    } else {
      g_destroyHook = SetWindowsHookExW(WH_CBT, &DestroyHook, nullptr, me);
      g_window = h;
      g_threadId = me;
      g_thread = thread;
    }
  }
  FinishAll(stale, false);
  return IsUiThread();
}

void CUiThread::Detach() {
  if (!IsUiThread()) return;
  HWND h;
  HHOOK hook;
  std::vector<Entry> dropped;
  {
    Lock lock;
    h = g_window;
    hook = g_destroyHook;
    dropped = TakeAllLocked();
    CloseHandle(g_thread);
    g_thread = nullptr;
    g_window = nullptr;
    g_threadId = 0;
    g_destroyHook = nullptr;
    g_wakePending = false;
  }
  if (hook) UnhookWindowsHookEx(hook);
  DestroyWindow(h);
  FinishAll(dropped, false);
}

BOOL CUiThread::IsUiThread() {
  AcquireSRWLockShared(&g_lock);
  BOOL is = g_window != nullptr && g_threadId == GetCurrentThreadId();
  ReleaseSRWLockShared(&g_lock);
  return is;
}

DWORD CUiThread::GetThreadId() {
  AcquireSRWLockShared(&g_lock);
  DWORD id = g_window ? g_threadId : 0;
  ReleaseSRWLockShared(&g_lock);
  return id;
}

BOOL CUiThread::Post(std::function<void()> action) { return PostEntry(Untied(std::move(action))); }

BOOL CUiThread::Post(HWND window, std::function<void()> action) {
  Entry e;
  return Tie(window, nullptr, action, e) && PostEntry(std::move(e));
}

BOOL CUiThread::Post(CWnd* window, std::function<void()> action) {
  Entry e;
  return Tie(window ? window->m_hWnd : nullptr, window, action, e) && PostEntry(std::move(e));
}

BOOL CUiThread::Send(std::function<void()> action) { return SendEntry(Untied(std::move(action))); }

BOOL CUiThread::Send(HWND window, std::function<void()> action) {
  Entry e;
  return Tie(window, nullptr, action, e) && SendEntry(std::move(e));
}

BOOL CUiThread::Send(CWnd* window, std::function<void()> action) {
  Entry e;
  return Tie(window ? window->m_hWnd : nullptr, window, action, e) && SendEntry(std::move(e));
}
