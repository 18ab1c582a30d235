// The progress timer of a segmented download: its samples, the final message, and a kill that
// waits for a sample still being handled.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "N1TestSupport.h"
#include "down/ProgressTimer.h"

using namespace downtest;

namespace {

void SetDone(DownProgress* p, long long done) {
  EnterCriticalSection(&p->lock);
  p->llDone = done;
  LeaveCriticalSection(&p->lock);
}

struct Timed {
  DownProgress shared;
  DownTimerContext context;
  Timed(HWND window, long long total, long long done) {
    shared.llTotal = total;
    shared.llDone = done;
    shared.bRunning = 1;
    shared.nId = 12;
    context.hWnd = window;
    context.pShared = &shared;
  }
};

}  // namespace

TEST(ProgressTimer, SamplesSpeedTimeLeftAndPercent) {
  ProgressWindow window;
  // 1,000,000 of 10,000,000 bytes were there before (a resumed download): they are no speed.
  Timed t(window.hwnd(), 10000000, 1000000);
  UINT timer = StartProgressTimer(&t.context, 50);
  ASSERT_NE(0u, timer);
  Sleep(400);
  SetDone(&t.shared, 3000000);
  Sleep(2000);  // one speed sample, a little over a second after the start
  StopProgressTimer(timer);

  std::vector<ProgressMessage> messages = window.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(999, messages[0].lParam);
  EXPECT_EQ(1000000, messages[0].progress.llDone);  // the first bytes seen are reported
  EXPECT_EQ(10, messages[0].progress.nPercent);
  const DownProgress* sampled = nullptr;
  for (const ProgressMessage& m : messages) {
    EXPECT_EQ(12, m.progress.nId);
    EXPECT_EQ(1, m.progress.bRunning);
    if (m.progress.dSpeed > 0 && !sampled) sampled = &m.progress;
  }
  ASSERT_NE(nullptr, sampled);
  EXPECT_EQ(3000000, sampled->llDone);
  EXPECT_EQ(30, sampled->nPercent);
  EXPECT_GT(sampled->dSpeed, 2000000.0 / 3000);  // bytes per millisecond
  EXPECT_LT(sampled->dSpeed, 2000000.0 / 1000);
  // 7,000,000 bytes left at that speed, as hours, minutes and seconds.
  unsigned left = static_cast<unsigned>(7000000 / sampled->dSpeed / 1000);
  EXPECT_EQ(left / 3600, sampled->wHours);
  EXPECT_EQ(left % 3600 / 60, sampled->wMinutes);
  EXPECT_EQ(left % 60, sampled->wSeconds);

  SendFinalProgress(&t.context, true);
  messages = window.Messages();
  const DownProgress& last = messages.back().progress;
  EXPECT_EQ(0, messages.back().lParam);
  EXPECT_EQ(0, last.bRunning);
  EXPECT_EQ(0.0, last.dSpeed);
  EXPECT_EQ(10000000, last.llDone);
  EXPECT_EQ(100, last.nPercent);
  EXPECT_EQ(0, last.wHours + last.wMinutes + last.wSeconds);
}

namespace {

struct SlowHandler {
  std::atomic<int> inside{0};
  std::atomic<int> calls{0};
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

void HandleSlowly(const ProgressMessage&, void* user) {
  SlowHandler* h = static_cast<SlowHandler*>(user);
  h->inside = 1;
  h->calls++;
  SetEvent(h->entered);
  Sleep(300);
  h->inside = 0;
}

}  // namespace

TEST(ProgressTimer, KillWaitsForTheSampleBeingHandled) {
  ProgressWindow window;
  SlowHandler handler;
  window.OnMessage(HandleSlowly, &handler);
  Timed t(window.hwnd(), 100, 1);
  UINT timer = StartProgressTimer(&t.context, 10);
  ASSERT_NE(0u, timer);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handler.entered, 5000));
  StopProgressTimer(timer);
  // The context may be freed now: no sample is running and none follows.
  EXPECT_EQ(0, handler.inside.load());
  int calls = handler.calls;
  SetDone(&t.shared, 50);
  Sleep(300);
  EXPECT_EQ(calls, handler.calls.load());
  CloseHandle(handler.entered);
}

TEST(ProgressTimer, NoTimerWithoutAPeriod) {
  Timed t(nullptr, 100, 0);
  EXPECT_EQ(0u, StartProgressTimer(&t.context, 0));
}
