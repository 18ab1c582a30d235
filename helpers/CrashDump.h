// The unhandled-exception filter that writes "RavelinDownload.dmp" into the current folder.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Writes a minidump of the process and lets it end: returns EXCEPTION_EXECUTE_HANDLER.
// Installed with SetUnhandledExceptionFilter(CrashDumpFilter).
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exceptionPointers);
