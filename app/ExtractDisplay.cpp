// Extraction percentage in whole mebibytes and the once-per-process extraction milestones. UI
// thread only (the window's WM_DECOMPRESS_PROGRESS handler).
#include "app/ExtractDisplay.h"

int NextExtractBarPos(int current, uint64_t total, uint64_t completed) {
  uint64_t totalMiB = total >> 20;
  uint64_t doneMiB = completed >> 20;
  if (totalMiB == 0) return current;
  float done = static_cast<float>(static_cast<double>(doneMiB));
  float whole = static_cast<float>(static_cast<double>(totalMiB));
  float percent = done / whole * 100.0f;
  // The bar takes 0 to 100 only: more done than the total leaves it where it is.
  if (!(percent < 101.0f)) return current;
  return static_cast<int>(percent);
}

DecompressMilestones::DecompressMilestones() : m_milestones({{5, false}, {30, false}, {100, true}}) {}

std::vector<int> DecompressMilestones::Pass(int barPos) {
  std::vector<int> values;
  for (size_t n = m_milestones.Pass(barPos).size(); n > 0; --n) values.push_back(barPos);
  return values;
}
