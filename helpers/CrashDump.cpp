// The unhandled-exception filter: a minidump of the crashing process, then a quiet end.
#include "helpers/CrashDump.h"

#include <dbghelp.h>

#include <atomic>

#include "helpers/ConfirmedFile.h"

namespace {

// A fixed buffer: nothing is built for the filter's path while the process is crashing but the
// confirmed open's own strings.
wchar_t g_dumpPath[MAX_PATH * 2] = L"";
std::atomic<bool> g_haveDumpPath{false};

const wchar_t kDumpName[] = L"RavelinDownload.dmp";

}  // namespace

void SetCrashDumpFolder(const std::wstring& folder) {
  std::wstring path = folder;
  if (path.empty()) return;
  if (path.back() != L'\\') path += L'\\';
  path += kDumpName;
  if (path.size() >= sizeof g_dumpPath / sizeof g_dumpPath[0]) return;
  g_haveDumpPath = false;
  wcscpy(g_dumpPath, path.c_str());
  g_haveDumpPath = true;
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exceptionPointers) {
  if (!g_haveDumpPath) return EXCEPTION_EXECUTE_HANDLER;
  HANDLE file = CreateFileConfirmed(std::wstring(g_dumpPath), GENERIC_WRITE, 0, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL);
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
