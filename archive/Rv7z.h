// The one entry of the extraction adapter: unpack every item of one archive into a folder.
#pragma once

#include "archive/SevenZipCallback.h"

// Extracts every item of the archive (7z, ZIP, RAR, RAR5 or CAB) into outDir with its full
// path, overwriting what is there, and reports to callback (may be null). Both paths are in
// the ANSI code page; an empty outDir is the current folder.
// Returns 0 when every item was extracted, 1 for a null path, 4 when the archive cannot be
// opened or an item cannot be extracted safely and completely, 6 when the archive does not
// exist or is a folder (or memory ran out). An item that fails is deleted and never reported
// done; the items before it stay.
int rv7z(const char* outDir, const char* archivePath, ISevenZipCallback* callback);

// Why an extraction did not complete. Only a failure of the archive's own bytes is mended by
// fetching it again; the others leave a good archive that a later attempt can extract.
enum class Rv7zFailure {
  kNone,
  kArchive,    // its bytes: they cannot be decoded, end early or hold a refused item; or it is missing
  kReading,    // not its bytes: the file cannot be opened (held by another program without read
               // sharing) or read, or memory ran out while decoding
  kTarget,     // a folder or file of the output cannot be made, replaced, written or closed
               // (held open by another program, access denied)
  kDriveFull,  // the same, because the output's drive is full
};

// rv7z, with the cause of a result other than 0 in *failure (kNone with 0); failure may be null.
int rv7zWithCause(const char* outDir, const char* archivePath, ISevenZipCallback* callback, Rv7zFailure* failure);
