// What an attempt does after its extraction failed, decided by the failure's cause alone.
#pragma once

#include "archive/Rv7z.h"

enum class ExtractionOutcome {
  kDriveFull,     // the install drive is full: the box asks for room; the archive stays, the attempt pauses
  kKeepAndPause,  // the archive's bytes are not to blame (a target or the archive held by another
                  // program, access denied, a read error, memory): "41"; the archive stays, the attempt pauses
  kFetchAgain,    // the archive's own bytes: "41"; the archive goes and the attempt restarts
};

ExtractionOutcome OutcomeOfFailedExtraction(Rv7zFailure cause);
