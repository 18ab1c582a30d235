// One free-space warning per attempt: samples that arrive inside the box's loop or after it
// (from transfers that have not seen their stop yet) add none (UI thread).
#include "app/FreeSpaceGuard.h"

bool FreeSpaceGuard::ShouldWarn(double totalMB, double doneMB, uint64_t freeGB) {
  if (!(totalMB > 0) || !(doneMB > 0)) return false;
  if (!((totalMB - doneMB) / 1024 > static_cast<double>(freeGB))) return false;
  return ShouldWarnNow();
}

bool FreeSpaceGuard::ShouldWarnNow() { return !m_warned.exchange(true); }

void FreeSpaceGuard::Rearm() { m_warned = false; }
