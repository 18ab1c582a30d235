// Whether the paths an attempt needs in an install folder fit the download engine's limit.
#pragma once

#include <string>

#include "app/PartRecord.h"

// True when the engine can hold name in folder (a folder as handed to the engine: it adds the
// backslash when the folder does not end in one).
bool EnginePathFits(const std::wstring& folder, const std::wstring& name);
// True when every part file of the list (the names fetched into the install folder) fits there.
bool PartFilesFit(const PartRecords& listed, const std::wstring& installDir);
// True when an attempt in installDir can name every file it needs: the part list and the archive
// in its "tmp_download", and the part files already listed (none before the list is known). The
// status file's path is shorter than the list's temporary one, so it fits whenever they do.
bool InstallFolderFits(const std::wstring& installDir, const PartRecords& listed);
