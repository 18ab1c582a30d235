// Takeover choice: a finished range's mirror helps the ranges that run far slower than it did.
#include "down/SlowSegment.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include "down/DownLog.h"
#include "down/DownSegment.h"

int FindSlowSegment(DownSegment* finished, const std::vector<DownSegment*>& ranges) {
  if (ranges.size() <= 1) return -1;
  // The unsigned difference stays correct across a GetTickCount wrap, and a zero interval counts
  // as 1 ms so the division never fails.
  DWORD elapsed = GetTickCount() - finished->dwStartTick;
  finished->SetSpeed(static_cast<double>(finished->llDone - finished->llDoneAtStart) /
                     static_cast<double>(elapsed ? elapsed : 1));
  // For example, 3,000,000 bytes over 1500 ms is 2000 bytes per ms, so ranges below 1200 qualify.
  double threshold = 0.6 * finished->GetSpeed();
  WriteLog("sp: %.2f", threshold);

  std::vector<int> candidates;
  for (size_t i = 0; i < ranges.size(); ++i) {
    DownSegment* r = ranges[i];
    double speed = r->GetSpeed();
    WriteLog("sp id: %d, sp: %.2f", static_cast<int>(i), speed);
    if (r->Transfers() && r->Done() + 20480 < r->llLength && speed < threshold) {
      candidates.push_back(static_cast<int>(i));
    }
  }
  if (candidates.empty()) return -1;
  // A random pick among the qualifying ranges.
  return candidates[rand() % candidates.size()];
}
