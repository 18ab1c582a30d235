// One-shot milestones: thresholds of a percentage that each fire once for the life of the object
// (the window keeps one set for the process).
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

class Milestones {
 public:
  struct Threshold {
    int percent;
    bool exact;  // fires only at exactly this value, else at this value or more
  };
  explicit Milestones(std::initializer_list<Threshold> thresholds);

  // The thresholds that the value reaches for the first time, in their order; each is returned
  // once, also when two threads pass values at the same moment.
  std::vector<int> Pass(int value);

 private:
  std::vector<Threshold> m_thresholds;
  std::unique_ptr<std::atomic<bool>[]> m_fired;
};
