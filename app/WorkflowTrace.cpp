// The workflow trace: one file named by RV_WORKFLOW_TRACE, lines appended under a lock from any
// thread. The engine's own log lines (its calls in and out with their results) join it while it
// is on.
#include "app/WorkflowTrace.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "down/DownLog.h"

namespace {

const wchar_t kTraceVariable[] = L"RV_WORKFLOW_TRACE";

class TraceFile {
public:
  TraceFile() {
    wchar_t path[MAX_PATH] = L"";
    DWORD n = GetEnvironmentVariableW(kTraceVariable, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    m_file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return;
    InitializeCriticalSection(&m_lock);
    m_on = true;
    SetDownLogObserver(&EngineLine);
  }
  // Lives to the process's end: threads may still trace while it ends.
  bool On() const { return m_on; }
  void Write(const char* text, int length) {
    EnterCriticalSection(&m_lock);
    DWORD put = 0;
    WriteFile(m_file, text, static_cast<DWORD>(length), &put, nullptr);
    LeaveCriticalSection(&m_lock);
  }

private:
  static void EngineLine(const char* line) { TraceWorkflow("engine: %s", line); }

  HANDLE m_file = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION m_lock;
  bool m_on = false;
};

TraceFile& Trace() {
  static TraceFile* trace = new TraceFile();  // never destroyed: see TraceFile::On
  return *trace;
}

}  // namespace

bool WorkflowTraceOn() { return Trace().On(); }

void TraceWorkflow(const char* format, ...) {
  TraceFile& trace = Trace();
  if (!trace.On()) return;
  char message[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (n < 0) message[0] = '\0';
  // The engine's lines end with their own line feed, or none.
  size_t end = strlen(message);
  while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) message[--end] = '\0';
  char line[600];
  int length = snprintf(line, sizeof line, "%10lu %6lu %s\r\n", static_cast<unsigned long>(GetTickCount()),
                        static_cast<unsigned long>(GetCurrentThreadId()), message);
  if (length < 0) return;
  if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
  trace.Write(line, length);
}
