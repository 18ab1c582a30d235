// The choice of a slow range for a finished one to take over.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "DownTestSupport.h"
#include "down/DownSegment.h"
#include "down/SlowSegment.h"

namespace {

struct Ranges {
  std::vector<DownSegment*> table;
  ~Ranges() {
    for (DownSegment* r : table) delete r;
  }
  DownSegment* Add(int protocol, long long length, long long done, double speed) {
    DownSegment* r = new DownSegment();
    r->nProtocol = protocol;
    r->llLength = length;
    r->llDone = done;
    r->SetSpeed(speed);
    table.push_back(r);
    return r;
  }
};

}  // namespace

TEST(FindSlowSegment, NamesOnlyAFarBehindRangeThatCanBeFetched) {
  downtest::LogCapture log;
  Ranges ranges;
  // Finished: 100,000 bytes in about a second since its start, 100 bytes per millisecond.
  DownSegment* finished = ranges.Add(1, 100000, 100000, 0);
  finished->dwStartTick = GetTickCount() - 1000;
  ranges.Add(1, 50000, 20000, 80);      // fast enough (threshold 60)
  ranges.Add(1, 50000, 29520, 1);       // 20480 bytes left: never
  ranges.Add(0, 50000, 0, 0);           // no protocol: its idle thread ends only at the end
  ranges.Add(1, 50000, 19000, 30);      // 31000 bytes left at under 0.6 times: the one
  EXPECT_EQ(4, FindSlowSegment(finished, ranges.table));
  EXPECT_NEAR(100.0, finished->GetSpeed(), 10.0);
  EXPECT_TRUE(log.Contains("sp: "));
  EXPECT_EQ(1, log.Count("sp id: 4, sp: 30.00"));

  ranges.table[4]->SetSpeed(70);
  EXPECT_EQ(-1, FindSlowSegment(finished, ranges.table));

  Ranges alone;
  DownSegment* only = alone.Add(1, 10, 10, 0);
  EXPECT_EQ(-1, FindSlowSegment(only, alone.table));
}
