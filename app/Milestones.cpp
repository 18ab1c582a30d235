// The one-shot flags behind the download and extraction milestones. UI thread only.
#include "app/Milestones.h"

Milestones::Milestones(std::initializer_list<Threshold> thresholds)
    : m_thresholds(thresholds), m_fired(new std::atomic<bool>[thresholds.size()]) {
  for (size_t i = 0; i < m_thresholds.size(); ++i) m_fired[i] = false;
}

std::vector<int> Milestones::Pass(int value) {
  std::vector<int> fired;
  for (size_t i = 0; i < m_thresholds.size(); ++i) {
    const Threshold& t = m_thresholds[i];
    bool reached = t.exact ? value == t.percent : value >= t.percent;
    if (reached && !m_fired[i].exchange(true)) fired.push_back(t.percent);
  }
  return fired;
}
