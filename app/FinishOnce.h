// The one entry into the ready-to-play phase: both workers may finish at the same moment, and
// only the first caller that finds the work complete runs the installation steps.
#pragma once

#include <atomic>

class FinishOnce {
 public:
  // True for exactly one caller over the object's life.
  bool Claim() { return !m_claimed.exchange(true); }
  bool Claimed() const { return m_claimed; }

 private:
  std::atomic<bool> m_claimed{false};
};
