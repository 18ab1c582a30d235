// Markers for the maker's other programs in HKLM\SOFTWARE\Rororurov (opened, never created).
#pragma once
#include <winsock2.h>
#include <windows.h>

// Stores the install folder (normally with a trailing backslash) as "Lumora" (REG_SZ, 520 bytes).
// Returns the Windows error code: 0 on success, ERROR_FILE_NOT_FOUND without the maker's key,
// ERROR_FILENAME_EXCED_RANGE for a path of 260 characters or more.
LONG WriteRegInstallPath(const wchar_t* installPath);
// Stores the value as "VantelLoginHandle" (REG_DWORD); the main window passes its handle * 2 + 6.
LONG WriteRegLoginHandle(DWORD value);
