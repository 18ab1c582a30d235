// Linked into the test product only: its workflow trace. With RV_WORKFLOW_TRACE naming a file at
// start-up, every trace line is appended there under a lock, from any thread, and the engine's
// own log lines (its calls in and out with their results) join them, as do the lines that say who
// opened a web page.
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "app/WorkflowTrace.h"
#include "down/DownLog.h"
#include "helpers/ShellOpen.h"

namespace {

HANDLE g_traceFile = INVALID_HANDLE_VALUE;
CRITICAL_SECTION g_traceLock;

void AppendLine(const char* line) {
  EnterCriticalSection(&g_traceLock);
  DWORD put = 0;
  WriteFile(g_traceFile, line, static_cast<DWORD>(strlen(line)), &put, nullptr);
  WriteFile(g_traceFile, "\r\n", 2, &put, nullptr);
  LeaveCriticalSection(&g_traceLock);
}

void EngineLine(const char* line) { TraceWorkflow("engine: %s", line); }
void ShellLine(const char* line) { TraceWorkflow("shell: %s", line); }

// Installed before the program's own start-up runs; the file stays open to the process's end,
// as threads may still trace while it ends.
const bool g_installed = [] {
  wchar_t path[MAX_PATH] = L"";
  DWORD n = GetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  g_traceFile = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_traceFile == INVALID_HANDLE_VALUE) return false;
  InitializeCriticalSection(&g_traceLock);
  g_workflowTraceSink = &AppendLine;
  SetDownLogObserver(&EngineLine);
  g_shellOpenObserver = &ShellLine;
  return true;
}();

}  // namespace
