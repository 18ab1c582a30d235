// The choice of a slow byte range for a finished range to take over.
#pragma once
#include <vector>

struct DownSegment;

// Stores the finished range's average rate since its first start in its dSpeed and names, at
// random, one range that has more than 20480 bytes left and runs below 0.6 times that rate;
// its index, or -1 (also with a single range). Ranges without a transfer protocol are never
// named: their slot's idle thread ends only with the download.
int FindSlowSegment(DownSegment* finished, const std::vector<DownSegment*>& ranges);
