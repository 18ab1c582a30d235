// Whether the paths an attempt needs in an install folder are ones the download engine can name.
#pragma once

#include <string>

#include "app/PartRecord.h"

// True when the engine can hold name in folder (a folder as handed to the engine: it adds the
// backslash when the folder does not end in one).
bool EnginePathFits(const std::wstring& folder, const std::wstring& name);
// True when every part file of the list (the names fetched into the install folder) fits there.
bool PartFilesFit(const PartRecords& listed, const std::wstring& installDir);
// True when the folder's text comes back unchanged from the ANSI code page, through which the
// engine, the extraction and the deletion take it: a character the code page lacks would become
// '?' (no attempt could start) or a best-fit look-alike (the files would land in another folder
// than the shortcuts, the uninstall entry and Play name); and when every backslash or slash byte of
// its narrow form is a separator of the text, not the second byte of a two-byte character.
bool InstallFolderNameable(const std::wstring& installDir);
// True when an attempt in installDir can name every file it needs: the folder is nameable, and the
// part list and the archive in its "tmp_download" and the part files already listed (none before
// the list is known) fit the engine's limit. The status file's path is shorter than the list's
// temporary one, so it fits whenever they do.
bool InstallFolderFits(const std::wstring& installDir, const PartRecords& listed);
