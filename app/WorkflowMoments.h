// Test seam: the moments of the workflow at which a test may hold a worker (the test product
// installs a hook); nothing is installed in the product, where a moment costs one load.
#pragma once

#include <atomic>

// The moments, by name:
//   "version-fetched-N"  the download worker, after its fetch of the version file from base N
//                     (1 to 4: domainurl, domainurlhttp, sourceip, sourceiphttp), before judging it
//   "archive-step"    the download worker, before the archive's step (check, transfer, verification)
//   "archive-hashed"  the download worker, after hashing an archive present before its transfer
//   "parts-hashed"    the part-list worker, after hashing the parts present before its transfer
//   "parts-checked"   the part-list worker, its parts all verified, before it hands over the finish
//   "extraction-step" the download worker, its extraction begun (busy), before the archive is read
//   "failed"          either worker, a failure met, before it hands the failure's window steps
//                     (reports, pause, restart, paused look, box) over (PostUnlessOvertaken)
inline std::atomic<void (*)(const char* moment)> g_atWorkflowMoment{nullptr};

inline void AtWorkflowMoment(const char* moment) {
  if (auto hook = g_atWorkflowMoment.load()) hook(moment);
}
