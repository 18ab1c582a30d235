// The UI-thread hand-off: workers' actions run on the UI thread, in order, also in modal loops.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_app.h"

namespace {

// Attaches the test's own thread as the UI thread before each test, so every test starts as the
// one thread that CUiThread hands actions to.
class UiThreadTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CUiThread::Attach()); }
};

// Four workers each post 500 actions, 2000 in all, while the UI thread is not pumping. The workers
// may interleave, but each worker's actions must run in the order that worker posted them.
TEST_F(UiThreadTest, WorkersActionsRunOnTheUiThreadInPostingOrder) {
  const int kWorkers = 4, kEach = 500;
  std::vector<std::pair<int, int>> ran;  // touched only on the UI thread
  // Counts actions that ran on any thread other than the UI thread. Only the actions write it, so
  // it needs no lock.
  int offThread = 0;
  DWORD ui = GetCurrentThreadId();
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(CUiThread::Post([&, w, i] {
          if (GetCurrentThreadId() != ui) ++offThread;
          ran.emplace_back(w, i);
        }));
      }
    });
  }
  for (auto& t : workers) t.join();
  // The workers are joined first, so all 2000 actions are queued before the UI thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return ran.size() == size_t(kWorkers * kEach); }));
  EXPECT_EQ(0, offThread);
  // next[w] is the index expected next from worker w. For example, if worker 2's actions run as 0,
  // 1, 3, the check fails at 3 because next[2] is 2.
  std::vector<int> next(kWorkers, 0);
  for (auto& r : ran) {
    EXPECT_EQ(next[r.first], r.second) << "worker " << r.first;
    next[r.first] = r.second + 1;
  }
}

// Send called on the UI thread runs its action at once. Called from a worker, it blocks until the
// UI thread has run the action.
TEST_F(UiThreadTest, SendWaitsForTheActionAndRunsInlineOnTheUiThread) {
  bool inline_ran = false;
  EXPECT_TRUE(CUiThread::Send([&] { inline_ran = true; }));
  EXPECT_TRUE(inline_ran);  // no loop ran in between

  DWORD ranOn = 0;
  bool workerSawIt = false, done = false;
  std::thread worker([&] {
    CUiThread::Send([&] { ranOn = GetCurrentThreadId(); });
    workerSawIt = ranOn != 0;  // written by the UI thread before Send returned
    done = true;
  });
  // The UI thread must pump here. Otherwise the worker's Send never returns and join blocks
  // forever.
  PumpUntil([&] { return done; });
  worker.join();
  EXPECT_EQ(GetCurrentThreadId(), ranOn);
  EXPECT_TRUE(workerSawIt);
}

// DoModal runs its own message loop, and posted actions must still run inside it. The first action
// sets six characters of text, so the second ends the dialog with 6.
TEST_F(UiThreadTest, ActionsRunInsideADialogsModalLoop) {
  HookDialog dlg;
  std::thread worker;
  dlg.onInit = [&](HookDialog& d) {
    worker = std::thread([&d] {
      CUiThread::Post([&d] { d.SetDlgItemText(IDC_EDIT, L"来自工作线程"); });
      CUiThread::Post([&d] { d.EndDialog(static_cast<int>(d.GetDlgItem(IDC_EDIT)->GetWindowTextLength())); });
    });
  };
  ModalWatchdog dog(dlg);
  EXPECT_EQ(6, dlg.DoModal());
  worker.join();
}

// Only the thread that attached counts as the UI thread. A second thread gets FALSE from
// IsUiThread, and Attach also fails for it while the test thread is attached.
TEST_F(UiThreadTest, OnlyTheUiThreadCountsAsIt) {
  EXPECT_TRUE(CUiThread::IsUiThread());
  bool other = true;
  std::thread([&] { other = CUiThread::IsUiThread() || CUiThread::Attach(); }).join();
  EXPECT_FALSE(other);
}

// The worker alternates Post and Send. Because Send waits for its action to run, "send i" falls
// after "post i" and before "post i+1". The final post marks the end.
TEST_F(UiThreadTest, SentActionsKeepTheirPlaceAmongPostedOnes) {
  std::vector<std::string> ran;  // touched only on the UI thread
  std::vector<BOOL> sent;
  bool done = false;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      CUiThread::Post([&, i] { ran.push_back("post " + std::to_string(i)); });
      sent.push_back(CUiThread::Send([&, i] { ran.push_back("send " + std::to_string(i)); }));
    }
    CUiThread::Post([&] { done = true; });
  });
  EXPECT_TRUE(PumpUntil([&] { return done; }));
  worker.join();
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back("post " + std::to_string(i));
    expected.push_back("send " + std::to_string(i));
  }
  EXPECT_EQ(expected, ran);
  EXPECT_EQ(std::vector<BOOL>(5, TRUE), sent);
}

// Each case ties an action either to a CWnd object or to a raw handle, then changes the window
// before the UI thread pumps. Post returns TRUE in every case, even when the action is later
// dropped.
TEST_F(UiThreadTest, ActionsTiedToAWindowAreDroppedWithIt) {
  enum Tie { kObject, kHandle };
  enum Then { kNothing, kDestroyIt, kDestroyParent, kUnbindObject };
  struct Case { const char* what; Tie tie; Then then; bool runs; } cases[] = {
      {"object, window kept", kObject, kNothing, true},
      {"handle, window kept", kHandle, kNothing, true},
      {"object, window destroyed", kObject, kDestroyIt, false},
      {"handle, window destroyed", kHandle, kDestroyIt, false},
      {"handle, parent destroyed", kHandle, kDestroyParent, false},
      {"object, unbound from the window", kObject, kUnbindObject, false},
  };
  for (const Case& c : cases) {
    CWnd parent, child;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    RECT r = {0, 0, 10, 10};
    ASSERT_TRUE(child.Create(nullptr, L"child", 0, r, &parent, 1));
    HWND childHandle = child.m_hWnd;
    bool tiedRan = false, laterRan = false;
    BOOL posted = FALSE;
    std::thread([&] {
      posted = c.tie == kObject ? CUiThread::Post(&child, [&] { tiedRan = true; })
                                : CUiThread::Post(childHandle, [&] { tiedRan = true; });
      // This untied action runs after the tied one. Once laterRan is set, the tied action has had
      // its turn.
      CUiThread::Post([&] { laterRan = true; });
    }).join();
    if (c.then == kDestroyIt) child.DestroyWindow();
    if (c.then == kDestroyParent) parent.DestroyWindow();
    // This detaches the CWnd from its handle, so an action tied to the object has no window left.
    if (c.then == kUnbindObject) child.UnsubclassWindow();
    EXPECT_TRUE(PumpUntil([&] { return laterRan; })) << c.what;
    EXPECT_TRUE(posted) << c.what;
    EXPECT_EQ(c.runs, tiedRan) << c.what;
    ::DestroyWindow(childHandle);
    parent.DestroyWindow();
  }
  CWnd never;
  EXPECT_FALSE(CUiThread::Post(&never, [] {}));  // no window: nothing to tie to
}

// Send returns TRUE only if its action ran. The second Send is queued after the posted
// DestroyWindow, so its window is gone by its turn. The throwing action makes Send return FALSE.
TEST_F(UiThreadTest, SendSaysWhetherItsActionRan) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  int ran = 0;
  BOOL live = FALSE, gone = TRUE, threw = TRUE;
  bool done = false;
  std::thread worker([&] {
    live = CUiThread::Send(&wnd, [&] { ++ran; });
    CUiThread::Post([&] { wnd.DestroyWindow(); });
    gone = CUiThread::Send(&wnd, [&] { ++ran; });  // its window went before its turn
    threw = CUiThread::Send([] { throw std::runtime_error("action failed"); });
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done; }));
  worker.join();
  EXPECT_TRUE(live);
  EXPECT_FALSE(gone);
  EXPECT_FALSE(threw);
  EXPECT_EQ(1, ran);
}

// The attached thread ends without Detach. Send and Post then fail at once, and the test thread
// can attach again.
TEST_F(UiThreadTest, NothingIsHandedToAUiThreadThatHasEnded) {
  CUiThread::Detach();
  BOOL attached = FALSE;
  std::thread([&] { attached = CUiThread::Attach(); }).join();  // ends without Detach
  ASSERT_TRUE(attached);
  bool ran = false;
  EXPECT_FALSE(CUiThread::Send([&] { ran = true; }));
  EXPECT_FALSE(CUiThread::Post([&] { ran = true; }));
  ASSERT_TRUE(CUiThread::Attach());  // the place is free again
  EXPECT_TRUE(CUiThread::Post([&] { ran = true; }));
  EXPECT_TRUE(PumpUntil([&] { return ran; }));
}

// Fails every wake-up post as if the message queue's quota were used up.
BOOL WINAPI FullQueue(HWND, UINT, WPARAM, LPARAM) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return FALSE;
}

// Every wake-up post fails here, yet Post still returns TRUE. Pumping still runs all three actions
// in their posting order.
TEST_F(UiThreadTest, NoActionIsLostWhenNoWakeUpCanBePosted) {
  AfxSetUiThreadPoster(&FullQueue);
  std::vector<int> ran;
  std::vector<BOOL> posted;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) posted.push_back(CUiThread::Post([&, i] { ran.push_back(i); }));
  }).join();
  EXPECT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
  AfxSetUiThreadPoster(nullptr);
  EXPECT_EQ(std::vector<BOOL>(3, TRUE), posted);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
}

}  // namespace
