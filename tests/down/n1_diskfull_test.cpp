// A segmented download whose writes fail (the disk is full 1000 bytes into the second half of
// the file): the second range is restarted and receives its bytes again and again, and the
// progress counts each byte once, when it is on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DownTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

TEST(DiskFull, ProgressCountsOnlyWhatIsOnDisk) {
  TimeScale fast(5);  // restarts after 250 ms
  const long long diskLimit = (512 << 10) + 1000;
  std::vector<int> ports = MirrorPorts();
  std::vector<std::string> urls = {LocalUrl(ports[0], "full.bin"), LocalUrl(ports[1], "full.bin")};
  std::wstring folder = rvtest::FreshDir("full");
  LogCapture log;
  ProgressWindow window;
  // The second range fails near its start again and again until its mirrors are given up.
  EXPECT_EQ(0, NN_Down_n1(MirrorList(urls).c_str(), WStringToString(folder).c_str(),
                          window.hwnd(), 3, 20));
  EXPECT_GE(log.Count("http write fail"), 3);

  std::vector<ProgressMessage> messages = window.Messages();
  ASSERT_FALSE(messages.empty());
  for (const ProgressMessage& m : messages) {
    EXPECT_LE(m.progress.llDone, diskLimit);
    EXPECT_LE(m.progress.nPercent, 100);
  }
  long long logged = 0;
  for (const LoggedRange& r : ReadResumeLog(folder + L"\\full.bin.dat")) logged += r.done;
  EXPECT_EQ(0, messages.back().lParam);
  EXPECT_EQ(logged, messages.back().progress.llDone);
  EXPECT_LE(logged, diskLimit);
}
