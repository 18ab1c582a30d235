// Linked into every test program: a crash ends the program with a code of its own, whatever
// Wine's debugger makes of it (after some tests it let a crashed program end with code 0, which
// ctest counted as passed).
#include <windows.h>

#include <cstdio>

namespace {

const UINT kCrashExitCode = 0xC5;

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  std::fprintf(stderr, "test program crashed: exception 0x%08lx at %p\n",
               record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul,
               record ? record->ExceptionAddress : nullptr);
  std::fflush(stderr);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), kCrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

const struct InstallCrashExit {
  InstallCrashExit() { SetUnhandledExceptionFilter(&EndOnCrash); }
} g_installCrashExit;

}  // namespace
