// The download progress display's arithmetic, texts, freshness, bar and milestones; the
// free-space decision and the spinner's cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/DownloadProgress.h"
#include "app/FreeSpaceGuard.h"
#include "app/SpinnerStep.h"

namespace {

const double kMiB = 1048576.0;
const DWORD kStart = 1000000;

CurlTask Sample(int type, const char* name, double bytes, double speed = 0) {
  CurlTask task;
  task.nType = type;
  std::string url = std::string("https://cdn.example/7/") + name;
  std::strncpy(task.szRequestUrl, url.c_str(), sizeof task.szRequestUrl - 1);
  task.llCurrent = static_cast<long long>(bytes);
  task.dSpeed = speed;
  return task;
}

TEST(Progress, FirstArchiveSampleAtFivePercent) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(200);
  CurlTask task = Sample(1, "lumora.7z", 10 * kMiB, 0);
  ProgressView view = progress.Refresh(&task, kStart + 10, true);
  ASSERT_TRUE(view.shown);
  EXPECT_EQ(5, view.percent);
  EXPECT_EQ(L"下载量: 10.0MB/200.0MB", view.amountText);
  EXPECT_EQ(L"下载中...", view.status);
  EXPECT_EQ((std::vector<int>{1, 5}), view.milestones);
  EXPECT_EQ(5, view.barPos);
  EXPECT_EQ(L"--:--:--", view.timeLeftText);  // no average yet
  // Further samples at the same level fire nothing again.
  EXPECT_TRUE(progress.Refresh(&task, kStart + 20, true).milestones.empty());
}

TEST(Progress, NothingShownBeforeTheTotalIsKnownAndNeverAbove100) {
  DownloadProgress progress(kStart);
  CurlTask task = Sample(1, "lumora.7z", 10 * kMiB);
  ProgressView view = progress.Refresh(&task, kStart, true);
  EXPECT_FALSE(view.shown);
  EXPECT_TRUE(view.milestones.empty());
  EXPECT_EQ(-1, view.barPos);
  // The sample was kept: once the total is set it counts, capped at the total.
  progress.SetTotalMB(5);
  view = progress.Refresh(nullptr, kStart, true);
  EXPECT_EQ(100, view.percent);
  EXPECT_EQ(L"下载量: 5.0MB/5.0MB", view.amountText);
}

TEST(Progress, NinetyNinePercentCountsAsDone) {
  struct {
    double doneMB;
    int percent;
    const wchar_t* status;
  } cases[] = {{98.9, 98, L"下载中..."}, {99.0, 100, L"下载完成"}, {100.0, 100, L"下载完成"}};
  for (const auto& c : cases) {
    DownloadProgress progress(kStart);
    progress.SetTotalMB(100);
    CurlTask task = Sample(1, "lumora.7z", c.doneMB * kMiB);
    ProgressView view = progress.Refresh(&task, kStart, true);
    EXPECT_EQ(c.percent, view.percent) << c.doneMB;
    EXPECT_EQ(c.status, view.status) << c.doneMB;
    EXPECT_EQ(c.percent == 100, view.enableHidden[3]);
    EXPECT_EQ(c.percent == 100, view.hideTimeLeft);
    EXPECT_TRUE(view.enableHidden[0] && view.enableHidden[1] && view.enableHidden[2]);
    std::vector<int> all = {1, 5, 10, 30, 70};
    if (c.percent == 100) all.push_back(100);
    EXPECT_EQ(all, view.milestones) << c.doneMB;
  }
}

TEST(Progress, MilestonesInOrderAndOnce) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  struct {
    double mb;
    std::vector<int> fired;
    bool hidden[4];
  } steps[] = {{0.5, {}, {}},          {1, {1}, {}},           {4, {}, {}},
               {12, {5, 10}, {true}},  {3, {}, {}},            {45, {30}, {true, true}},
               {80, {70}, {true, true, true}}, {99.5, {100}, {true, true, true, true}},
               {100, {}, {true, true, true, true}}};
  for (const auto& step : steps) {
    CurlTask task = Sample(1, "lumora.7z", step.mb * kMiB);
    ProgressView view = progress.Refresh(&task, kStart, true);
    EXPECT_EQ(step.fired, view.milestones) << step.mb;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(step.hidden[i], view.enableHidden[i]) << step.mb << " " << i;
  }
}

TEST(Progress, SpeedTexts) {
  struct {
    double speed;
    const wchar_t* text;
  } cases[] = {{1536, L"速度: 1.5 MB/S"}, {512.25, L"速度: 512.25 KB/S"}, {1024, L"速度: 1.0 MB/S"},
               {0.5, L"速度: 0.50 KB/S"}};
  for (const auto& c : cases) {
    DownloadProgress progress(kStart);
    progress.SetTotalMB(100);
    CurlTask task = Sample(2, "data1.pak", kMiB, c.speed);
    ProgressView view = progress.Refresh(&task, kStart, false);
    EXPECT_TRUE(view.speedChanged);
    EXPECT_EQ(c.text, view.speedText);
  }
}

TEST(Progress, SpeedsOfSeveralTransfersAddUp) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask a = Sample(1, "lumora.7z", kMiB, 1000);
  CurlTask b = Sample(2, "data1.pak", kMiB, 536);
  progress.Refresh(&a, kStart, true);
  EXPECT_EQ(L"速度: 1.5 MB/S", progress.Refresh(&b, kStart, true).speedText);
}

TEST(Progress, AZeroSpeedShowsOnItsThirdSampleInARow) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask moving = Sample(2, "data1.pak", kMiB, 10);
  EXPECT_TRUE(progress.Refresh(&moving, kStart, false).speedChanged);
  CurlTask stalled = Sample(2, "data1.pak", kMiB, 0);
  bool expectShown[] = {false, false, true, false, false, true};
  for (bool shown : expectShown) {
    ProgressView view = progress.Refresh(&stalled, kStart, false);
    EXPECT_EQ(shown, view.speedChanged);
    if (shown) {
      EXPECT_EQ(L"速度: 0.00 KB/S", view.speedText);
    }
  }
  // Any non-zero sample starts the count again.
  EXPECT_TRUE(progress.Refresh(&moving, kStart, false).speedChanged);
  EXPECT_FALSE(progress.Refresh(&stalled, kStart, false).speedChanged);
}

// Until a transfer's first speed period ends its samples carry a speed of 0: while its count
// grows that is no stall, and the speed shown is its growth over the time since its start.
TEST(Progress, ASteadyTransferShowsItsSpeedBeforeItsFirstSpeedPeriodEnds) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask start = Sample(1, "lumora.7z", 2 * kMiB, 0);
  start.llResumeFrom = start.llCurrent;  // the transfer's first sample, resumed at 2 MiB
  EXPECT_FALSE(progress.Refresh(&start, kStart, true).speedChanged);
  // 1 MiB a second: samples 4.0 to 4.8 s after the start, the engine's first speed at 5 s.
  struct {
    DWORD at;
    double mb;
    double speed;
    const wchar_t* text;
  } steps[] = {{4000, 6, 0, L"速度: 1.0 MB/S"},
               {4400, 6.4, 0, L"速度: 1.0 MB/S"},
               {4800, 6.8, 0, L"速度: 1.0 MB/S"},
               {5000, 7, 512, L"速度: 512.00 KB/S"},     // measured by the engine: taken as it is
               {9000, 11, 0, L"速度: 1.0 MB/S"}};       // growth since that sample
  for (const auto& step : steps) {
    CurlTask task = Sample(1, "lumora.7z", step.mb * kMiB, step.speed);
    task.llResumeFrom = start.llResumeFrom;
    ProgressView view = progress.Refresh(&task, kStart + step.at, true);
    EXPECT_TRUE(view.speedChanged) << step.at;
    EXPECT_EQ(step.text, view.speedText) << step.at;
  }
  // A restart after a pause: its first sample (resumed at 12 MiB) measures nothing, whatever
  // the count before the pause was.
  CurlTask restart = Sample(1, "lumora.7z", 12 * kMiB, 0);
  restart.llResumeFrom = restart.llCurrent;
  EXPECT_FALSE(progress.Refresh(&restart, kStart + 60000, true).speedChanged);
  CurlTask grown = Sample(1, "lumora.7z", 14 * kMiB, 0);
  grown.llResumeFrom = restart.llResumeFrom;
  EXPECT_EQ(L"速度: 524.29 KB/S", progress.Refresh(&grown, kStart + 64000, true).speedText);  // 2 MiB in 4 s
}

TEST(Progress, NegativeSpeedShowsANetworkError) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask backwards = Sample(2, "data1.pak", kMiB, -3);
  ProgressView view = progress.Refresh(&backwards, kStart, false);
  EXPECT_EQ(L"网络错误", view.status);
  EXPECT_EQ(L"速度: 0.00 KB/S", view.speedText);
}

TEST(Progress, SamplesOlderThan5000msNoLongerCount) {
  struct {
    DWORD age;
    bool counts;
  } cases[] = {{5000, true}, {5001, false}};
  for (const auto& c : cases) {
    DownloadProgress progress(kStart);
    progress.SetTotalMB(100);
    CurlTask task = Sample(3, "data2.pak", kMiB, 300);
    progress.Refresh(&task, kStart, false);
    ProgressView view = progress.Refresh(nullptr, kStart + c.age, false);
    EXPECT_EQ(c.counts, view.speedChanged) << c.age;  // 300 shown again, or the first zero
    if (c.counts) {
      EXPECT_EQ(L"速度: 300.00 KB/S", view.speedText);
    }
  }
  // A slot never sampled carries the construction tick and speed 0, across tick wrap-around too.
  DownloadProgress wrapped(0xFFFFFF00u);
  wrapped.SetTotalMB(100);
  CurlTask task = Sample(4, "data3.pak", kMiB, 100);
  EXPECT_EQ(L"速度: 100.00 KB/S", wrapped.Refresh(&task, 0x10, false).speedText);
}

TEST(Progress, ArchiveSpeedCountsOnlyWhileItsTransferRuns) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask task = Sample(1, "lumora.7z", kMiB, 2048);
  EXPECT_EQ(L"速度: 2.0 MB/S", progress.Refresh(&task, kStart, true).speedText);
  ProgressView view = progress.Refresh(nullptr, kStart + 1, false);
  EXPECT_FALSE(view.speedChanged);  // the first zero sample
}

TEST(Progress, TimeLeft) {
  // Ten MiB left at an average of 100 KB/s: 102.4 s, shown as 01:42. The average follows the
  // sum one refresh late: (200 + 0) / 2 = 100.
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  CurlTask first = Sample(1, "lumora.7z", 50 * kMiB, 200);
  progress.Refresh(&first, kStart, true);
  EXPECT_EQ(0, progress.AverageSpeed());
  CurlTask second = Sample(1, "lumora.7z", 90 * kMiB, 200);
  ProgressView view = progress.Refresh(&second, kStart, true);
  EXPECT_EQ(100, progress.AverageSpeed());
  EXPECT_EQ(L"预计时间: 00:01:42", view.timeLeftText);

  struct {
    double leftMB;
    const wchar_t* text;
  } cases[] = {{45 * 60 * 100 / 1024.0, L"--:--:--"},  // 45 minutes
               {120 * 100 / 1024.0, L"--:--:--"},      // exactly 2 minutes
               {1804.5 * 100 / 1024.0, L"预计时间: 00:30:04"}};
  for (const auto& c : cases) {
    DownloadProgress p(kStart);
    p.SetTotalMB(1000);
    CurlTask a = Sample(1, "lumora.7z", (1000 - c.leftMB) * kMiB, 200);
    p.Refresh(&a, kStart, true);
    EXPECT_EQ(c.text, p.Refresh(&a, kStart, true).timeLeftText) << c.leftMB;
  }
}

TEST(Progress, BarStaysAtThePausedPosition) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  progress.SetPausePosition(40);
  CurlTask at35 = Sample(1, "lumora.7z", 35 * kMiB);
  EXPECT_EQ(40, progress.Refresh(&at35, kStart, true).barPos);
  CurlTask at41 = Sample(1, "lumora.7z", 41 * kMiB);
  EXPECT_EQ(41, progress.Refresh(&at41, kStart, true).barPos);
  DownloadProgress fresh(kStart);
  fresh.SetTotalMB(100);
  EXPECT_EQ(-1, fresh.Refresh(nullptr, kStart, true).barPos);  // 0 percent, nothing saved
}

// Each present file and each transferred byte counts once, whatever slots the transfers get.
TEST(Progress, PresentFilesAndTransfersCountOnce) {
  struct Step {
    const char* what;
    std::vector<std::pair<const char*, double>> present;  // name, MiB
    std::vector<std::tuple<int, const char*, double>> samples;  // type, name, MiB
    double doneMB;
    int percent;
  };
  // Archive 50 MiB, parts a, b, c of 10, 20, 20 MiB: 100 MiB in all.
  Step steps[] = {
      {"all present", {{"lumora.7z", 50}, {"data_a", 10}, {"data_b", 20}, {"c3_c", 20}}, {}, 100, 100},
      {"some present", {{"data_a", 10}, {"data_b", 20}},
       {{1, "lumora.7z", 25}, {2, "c3_c", 5}}, 60, 60},
      // The part in position 0 is present while the first transfer (type 2) is another file:
      // slot and position are apart.
      {"present part shares no slot", {{"data_a", 10}}, {{2, "data_b", 20}, {3, "c3_c", 20}}, 50, 50},
  };
  for (const Step& step : steps) {
    DownloadProgress progress(kStart);
    progress.SetTotalMB(100);
    for (const auto& p : step.present) progress.SetPresent(p.first, p.second * kMiB);
    ProgressView view = progress.Refresh(nullptr, kStart, true);
    for (const auto& s : step.samples) {
      CurlTask task = Sample(std::get<0>(s), std::get<1>(s), std::get<2>(s) * kMiB);
      view = progress.Refresh(&task, kStart, true);
    }
    EXPECT_DOUBLE_EQ(step.doneMB, view.doneMB) << step.what;
    EXPECT_EQ(step.percent, view.percent) << step.what;
  }
}

TEST(Progress, RestartWithTheTransferOrderChanged) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);  // lumora.7z 40, data_a 30, data_b 30
  // First attempt: archive done, data_a on type 2 half way, data_b on type 3 a third.
  for (CurlTask task : {Sample(1, "lumora.7z", 40 * kMiB), Sample(2, "data_a", 15 * kMiB),
                        Sample(3, "data_b", 10 * kMiB)})
    progress.Refresh(&task, kStart, true);
  EXPECT_EQ(65, progress.Percent());
  // Restart: the archive is now present and verified; data_b got type 2, data_a type 3; a
  // restarted transfer's first sample of 0 leaves its count.
  progress.SetPresent("lumora.7z", 40 * kMiB);
  for (CurlTask task : {Sample(2, "data_b", 0), Sample(3, "data_a", 0)}) progress.Refresh(&task, kStart, true);
  EXPECT_EQ(65, progress.Percent());
  CurlTask b = Sample(2, "data_b", 12 * kMiB);
  progress.Refresh(&b, kStart, true);
  EXPECT_DOUBLE_EQ(67, progress.DoneMB());
  CurlTask a = Sample(3, "data_a", 30 * kMiB);
  progress.Refresh(&a, kStart, true);
  EXPECT_DOUBLE_EQ(82, progress.DoneMB());
  // A part that failed its check is withdrawn as present and fetched again.
  progress.SetPresent("data_a", 30 * kMiB);
  progress.SetPresent("data_a", 0);
  EXPECT_DOUBLE_EQ(82, progress.Refresh(nullptr, kStart, true).doneMB);
}

TEST(Progress, SampleOfATypeBeyondTheSlotsIsIgnored) {
  DownloadProgress progress(kStart);
  progress.SetTotalMB(100);
  for (int type : {0, 200, 5000, -1}) {
    CurlTask task = Sample(type, "x", 10 * kMiB, 50);
    ProgressView view = progress.Refresh(&task, kStart, true);
    EXPECT_EQ(0, view.percent) << type;
  }
}

TEST(FreeSpace, WarnsOncePerAttempt) {
  FreeSpaceGuard guard;
  EXPECT_FALSE(guard.ShouldWarn(0, 0, 0));           // nothing known yet
  EXPECT_FALSE(guard.ShouldWarn(20480, 0, 0));       // nothing done yet
  EXPECT_FALSE(guard.ShouldWarn(20480, 4096, 16));   // 16 GiB left, 16 free: fits
  EXPECT_TRUE(guard.ShouldWarn(20480, 4095, 16));    // just over
  EXPECT_FALSE(guard.ShouldWarn(20480, 4095, 16));   // warned: no second box
  EXPECT_FALSE(guard.ShouldWarn(20480, 5000, 1));
  guard.Rearm();                                     // the next attempt
  EXPECT_FALSE(guard.ShouldWarn(20480, 5000, 16));   // fits now
  EXPECT_TRUE(guard.ShouldWarn(20480, 5000, 1));
}

TEST(Spinner, FiveCases) {
  struct {
    const char* what;
    SpinnerFlags flags;
    SpinnerAction action;
    const wchar_t* text;
  } cases[] = {
      {"extracting while a transfer runs", {true, true, false, false, false, 0}, SpinnerAction::kShow, L"安装中!"},
      {"transfer", {false, false, true, true, false, 0}, SpinnerAction::kHide, nullptr},
      {"too many restarts", {false, false, false, true, false, 6}, SpinnerAction::kLeave, nullptr},
      {"idle", {false, false, false, false, false, 0}, SpinnerAction::kLeave, nullptr},
      {"checking", {false, false, false, false, true, 5}, SpinnerAction::kShow, L"校验文件中..."},
  };
  for (const auto& c : cases) {
    SpinnerStep step = OnSpinnerTimerStep(c.flags);
    EXPECT_EQ(c.action, step.action) << c.what;
    if (c.text) {
      ASSERT_NE(nullptr, step.text);
      EXPECT_STREQ(c.text, step.text) << c.what;
    }
  }
}

}  // namespace
