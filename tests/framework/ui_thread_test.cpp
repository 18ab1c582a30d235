// The UI-thread hand-off: workers' actions run on the UI thread, in order, also in modal loops.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "test_app.h"

namespace {

class UiThreadTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CUiThread::Attach()); }
};

TEST_F(UiThreadTest, WorkersActionsRunOnTheUiThreadInPostingOrder) {
  const int kWorkers = 4, kEach = 500;
  std::vector<std::pair<int, int>> ran;  // touched only on the UI thread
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
  EXPECT_TRUE(PumpUntil([&] { return ran.size() == size_t(kWorkers * kEach); }));
  EXPECT_EQ(0, offThread);
  std::vector<int> next(kWorkers, 0);
  for (auto& r : ran) {
    EXPECT_EQ(next[r.first], r.second) << "worker " << r.first;
    next[r.first] = r.second + 1;
  }
}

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
  PumpUntil([&] { return done; });
  worker.join();
  EXPECT_EQ(GetCurrentThreadId(), ranOn);
  EXPECT_TRUE(workerSawIt);
}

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

TEST_F(UiThreadTest, OnlyTheUiThreadCountsAsIt) {
  EXPECT_TRUE(CUiThread::IsUiThread());
  bool other = true;
  std::thread([&] { other = CUiThread::IsUiThread() || CUiThread::Attach(); }).join();
  EXPECT_FALSE(other);
}

}  // namespace
