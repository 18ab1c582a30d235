// The unhandled-exception filter: a minidump of the crashing process, then a quiet end.
#include "helpers/CrashDump.h"

#include <dbghelp.h>

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exceptionPointers) {
  // Relative: start-up makes the executable's folder the current folder.
  HANDLE file = CreateFileW(L"RavelinDownload.dmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exceptionPointers;
    info.ClientPointers = TRUE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info,
                      nullptr, nullptr);
    CloseHandle(file);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}
