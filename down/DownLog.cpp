// The engine log: every line of the socket client and the segmented download goes through here.
#include "down/DownLog.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>

static DownLogObserver g_logObserver = nullptr;

void SetDownLogObserver(DownLogObserver observer) {
  __atomic_store_n(&g_logObserver, observer, __ATOMIC_RELEASE);
}

void WriteLog(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(message, sizeof message, format, args);  // cuts at the buffer, terminated
  va_end(args);
  if (n < 0) message[0] = '\0';

  SYSTEMTIME st;
  GetLocalTime(&st);
  char line[1024 + 32];
  snprintf(line, sizeof line, "%02d-%02d %02d:%02d:%02d\t\t%s", st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, message);
  OutputDebugStringA(line);
  if (DownLogObserver observer = __atomic_load_n(&g_logObserver, __ATOMIC_ACQUIRE)) observer(line);
}
