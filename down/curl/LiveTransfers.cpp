// The count of live file transfers and its peak.
#include "down/curl/LiveTransfers.h"

#include <atomic>

namespace {

std::atomic<int> g_live{0};
std::atomic<int> g_peak{0};

}  // namespace

void NoteTransferLive() {
  int now = ++g_live;
  for (int peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
  }
}

void NoteTransferEnded() { --g_live; }

int PeakLiveTransfers() { return g_peak; }

void ResetPeakLiveTransfers() { g_peak = g_live.load(); }
