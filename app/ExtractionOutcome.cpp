// The decision after a failed extraction (any thread; the download worker calls it).
#include "app/ExtractionOutcome.h"

ExtractionOutcome OutcomeOfFailedExtraction(Rv7zFailure cause) {
  switch (cause) {
    case Rv7zFailure::kDriveFull:
      return ExtractionOutcome::kDriveFull;
    case Rv7zFailure::kReading:
    case Rv7zFailure::kTarget:
      // Fetching the checked archive again would fail the same way, or lose a good archive.
      return ExtractionOutcome::kKeepAndPause;
    case Rv7zFailure::kArchive:
    case Rv7zFailure::kNone:  // a failure without a cause is charged to the archive, as before
      break;
  }
  return ExtractionOutcome::kFetchAgain;
}
