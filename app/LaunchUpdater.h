// Starting the game's updater from the install folder with the installer's own rights.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

extern const wchar_t kUpdaterName[];  // "autoUpdate.exe"

// Starts installDir\autoUpdate.exe under a primary duplicate of this process's token, with the
// install folder as its current folder. The program is named exactly (application name and a
// quoted command line), never looked for along a path with blanks. True when it started;
// *process (optional) then gets its handle, which the caller closes.
bool LaunchUpdater(const std::wstring& installDir, HANDLE* process = nullptr);
