// The extraction driver: open one archive, check every item, then extract them all.
#pragma once

#include <string>

#include "archive/Rv7z.h"
#include "archive/SevenZipCallback.h"

// Extracts every item of the archive into outDir (see rv7z). Returns 0 on success, 4 when the
// archive cannot be opened or an item fails or is refused, 6 when the archive does not exist
// or is a folder. *cause tells why a result is not 0 (see Rv7zFailure).
int Extract(const std::wstring& archivePath, const std::wstring& outDir, ISevenZipCallback* callback,
            Rv7zFailure* cause);
