// The extraction bar's position from the extraction's progress, and its three milestones.
#pragma once

#include <cstdint>
#include <vector>

#include "app/Milestones.h"

// The bar's position after a progress message: whole MiB done of whole MiB total as a
// percentage (single precision, truncated); the current position when there is none (a total
// under 1 MiB) or it lies outside 0 to 100.
int NextExtractBarPos(int current, uint64_t total, uint64_t completed);

// "DL_Decompress" at 5 and 30 percent and at exactly 100, each once for the life of the object
// (the window keeps one for the process).
class DecompressMilestones {
 public:
  DecompressMilestones();
  // The extraction values of the milestones that the bar position reaches first now, in order
  // (a jump from 3 to 100 gives 100 three times).
  std::vector<int> Pass(int barPos);

 private:
  Milestones m_milestones;
};
