// The game's entry in the system's list of installed programs.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

// HKEY_LOCAL_MACHINE\SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION\UNINSTALL\Lumora
extern const wchar_t kUninstallKey[];
extern const wchar_t kPublisherName[];

// The command that uninstalls: installDir\uninstallExe, doubled backslashes collapsed, in quotes
// when it holds a blank (the system reads it as a command line).
std::wstring UninstallCommand(const std::wstring& installDir, const std::wstring& uninstallExe);

// Creates or opens the key and writes "UnInstallString", "DisplayName", "DisplayIcon" and
// "Publisher" (REG_SZ with their terminating NUL), in this order; TRUE when all four were
// written, FALSE at the first failure (administrator rights are needed).
BOOL WriteUninstallEntry(const std::wstring& installDir, const std::wstring& uninstallExe,
                         const std::wstring& displayName);
