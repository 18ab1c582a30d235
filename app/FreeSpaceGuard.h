// The decision of the free-space warning: the rest of the download must fit on the install
// drive, and each attempt warns once.
#pragma once

#include <atomic>
#include <cstdint>

class FreeSpaceGuard {
 public:
  // True when the rest of the download (totalMB - doneMB, once both are known) needs more than
  // freeGB and this attempt has not warned yet: the caller warns now.
  bool ShouldWarn(double totalMB, double doneMB, uint64_t freeGB);
  // True when this attempt has not warned yet (the caller knows the rest does not fit).
  bool ShouldWarnNow();
  // A new attempt starts: it may warn again.
  void Rearm();

 private:
  std::atomic<bool> m_warned{false};
};
