// Whether a RAR archive that libarchive read to its end closes with its end-of-archive block.
#pragma once

#include <archive.h>

class CRv7zOpenCallBack;

// libarchive's RAR readers report a file cut at a block boundary as a clean end, so a
// truncated archive would look complete with items missing. True for every other format,
// for a RAR or RAR5 archive whose reader stopped in or right after an intact end-of-archive
// block, and for a RAR 4 archive without that block whose reader stopped at the file's end
// (a cut exactly between two blocks of such an archive cannot be told from its end).
// Call once the reader has reported the end; it reads the file.
bool ReachedArchiveEnd(struct archive* reader, CRv7zOpenCallBack& input);
