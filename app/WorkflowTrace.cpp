// The workflow trace's lines, formatted for the sink the test product installs (nothing is
// formatted while there is none).
#include "app/WorkflowTrace.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void TraceWorkflow(const char* format, ...) {
  WorkflowTraceSink sink = g_workflowTraceSink.load();
  if (!sink) return;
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
  if (snprintf(line, sizeof line, "%10lu %6lu %s", static_cast<unsigned long>(GetTickCount()),
               static_cast<unsigned long>(GetCurrentThreadId()), message) < 0)
    return;
  sink(line);
}
