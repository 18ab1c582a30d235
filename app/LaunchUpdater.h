// Starting the game's updater from the install folder: with the installer's own rights only where
// no one but the administrators can change it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

extern const wchar_t kUpdaterName[];  // "autoUpdate.exe"

// Starts installDir\autoUpdate.exe with the install folder as its current folder. When the file,
// its folder and every level up to the drive's root are such that only administrators can change
// them (AdminOnlyChain, held until the start has returned), under a primary duplicate of this
// process's token; the program is named exactly (application name and a quoted command line),
// never looked for along a path with blanks, and *process (optional) gets its handle, which the
// caller closes. Otherwise as the signed-in user through the desktop shell (StartProgramAsUser):
// *process stays null, as the shell's process starts it; without the shell nothing starts. A
// missing file starts nothing. True when it started or the shell took it. The workflow trace
// says which way it went.
bool LaunchUpdater(const std::wstring& installDir, HANDLE* process = nullptr);
