// The unhandled-exception filter that writes "RavelinDownload.dmp" into the folder the installer
// holds for it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

// Writes a minidump of the process and lets it end: returns EXCEPTION_EXECUTE_HANDLER.
// Installed with SetUnhandledExceptionFilter(CrashDumpFilter). The dump goes to the folder set
// by SetCrashDumpFolder, through a confirmed handle (never a link planted as the file or on the
// way); before a folder is set no dump is written: the current folder is the executable's, which
// the user who started it can change.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exceptionPointers);

// The folder of the dump from now on: one the installer has checked and holds (the install
// folder). Set from one thread before others may crash; a path too long for the filter's buffer
// is ignored.
void SetCrashDumpFolder(const std::wstring& folder);
