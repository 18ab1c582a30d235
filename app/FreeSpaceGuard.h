// The decision of the free-space warning: the rest of the download must fit on the install
// drive, and at most one warning box is open at a time.
#pragma once

#include <atomic>
#include <cstdint>

class FreeSpaceGuard {
 public:
  // True when the rest of the download (totalMB - doneMB, once both are known) needs more than
  // freeGB and no warning is open: the caller shows its box now and calls BoxClosed after it.
  bool ShouldWarn(double totalMB, double doneMB, uint64_t freeGB);
  void BoxClosed();

 private:
  std::atomic<bool> m_open{false};
};
