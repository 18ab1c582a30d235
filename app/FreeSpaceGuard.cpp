// One free-space warning at a time: samples that arrive inside the open box's loop add none.
#include "app/FreeSpaceGuard.h"

bool FreeSpaceGuard::ShouldWarn(double totalMB, double doneMB, uint64_t freeGB) {
  if (!(totalMB > 0) || !(doneMB > 0)) return false;
  if (!((totalMB - doneMB) / 1024 > static_cast<double>(freeGB))) return false;
  return !m_open.exchange(true);
}

void FreeSpaceGuard::BoxClosed() { m_open = false; }
