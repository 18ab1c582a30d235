// AfxWaitWithMessages: the waiting thread's windows answer what other threads send and post.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "test_app.h"

namespace {

// Both ids are above WM_APP, so no system message collides with them.
const UINT kSent = WM_APP + 21, kPosted = WM_APP + 22;
// Only CountingProc changes these counts, and it runs on the thread that created the window. The
// test reads them on that same thread after joining.
int g_sent = 0, g_posted = 0;  // the UI thread's counts

LRESULT CALLBACK CountingProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  // The count is returned as the send's result, so every answered send yields a non-zero result.
  if (message == kSent) return ++g_sent;
  if (message == kPosted) return ++g_posted;
  return DefWindowProcW(h, message, wParam, lParam);
}

class MessageWaitTest : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RvMessageWaitTest";
    // The result is ignored; after the first test the class already exists, registration fails,
    // and CreateWindowExW still uses the existing class.
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    // The event is manual-reset and starts unsignalled, so it stays signalled for the zero-timeout
    // check after the wait.
    done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(done);
    g_sent = g_posted = 0;
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    if (done) CloseHandle(done);
  }
  HWND window = nullptr;
  HANDLE done = nullptr;
};

TEST_F(MessageWaitTest, TheThreadAnswersUntilTheHandleIsSignalled) {
  const DWORD kWaitMs = 1500;
  std::atomic<int> unanswered{0}, asked{0};
  std::atomic<DWORD> slowest{0};
  std::thread other([&] {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
      DWORD t = GetTickCount();
      DWORD_PTR result = 0;
      ++asked;
      // A send counts as unanswered if the waiting thread has not processed it within 1000 ms.
      if (!SendMessageTimeoutW(window, kSent, 0, 0, SMTO_NORMAL, 1000, &result)) ++unanswered;
      slowest = std::max<DWORD>(slowest, GetTickCount() - t);
      PostMessageW(window, kPosted, 0, 0);
      Sleep(50);
    }
    SetEvent(done);
  });
  DWORD start = GetTickCount();
  EXPECT_TRUE(AfxWaitWithMessages(done));
  DWORD waited = GetTickCount() - start;
  other.join();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, 0));
  // The 100 ms of slack covers the coarse resolution of GetTickCount.
  EXPECT_GE(waited, kWaitMs - 100) << "returned before the handle was signalled";
  EXPECT_EQ(0, unanswered.load()) << "of " << asked.load();
  EXPECT_EQ(asked.load(), g_sent);
  EXPECT_GE(g_posted, asked.load() - 1) << "the posted messages were dispatched (the last may still be queued)";
  EXPECT_LT(slowest.load(), 500u);
}

TEST_F(MessageWaitTest, AQuitEndsThePumpingAndIsPostedAgainAfterTheWait) {
  PostQuitMessage(7);
  std::thread other([&] {
    Sleep(300);
    PostMessageW(window, kPosted, 0, 0);  // after the quit: left for the outer loop
    Sleep(300);
    SetEvent(done);
  });
  EXPECT_TRUE(AfxWaitWithMessages(done));
  other.join();
  // After the quit, nothing posted during the wait was dispatched.
  EXPECT_EQ(0, g_posted);
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(7u, msg.wParam);
    } else {
      DispatchMessageW(&msg);
    }
  }
  EXPECT_TRUE(quit);
  // The posted message stayed queued and is dispatched only by the loop above, alongside the
  // re-posted quit carrying 7.
  EXPECT_EQ(1, g_posted);
}

TEST_F(MessageWaitTest, ABadHandleEndsTheWaitAtOnce) {
  // A null handle makes the wait fail, and false is returned without waiting.
  EXPECT_FALSE(AfxWaitWithMessages(nullptr));
}

}  // namespace
