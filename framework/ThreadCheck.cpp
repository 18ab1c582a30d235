// The wrong-thread check of window operations and its replaceable handler.
#include "framework/ThreadCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void DefaultHandler(HWND window, const char* operation) {
  char line[160];
  snprintf(line, sizeof line, "%s on window %p from a thread that does not own it\n",
           operation, static_cast<void*>(window));
  OutputDebugStringA(line);
#ifndef NDEBUG
  fputs(line, stderr);
  abort();
#endif
}

std::atomic<AfxWrongThreadHandler> g_handler{&DefaultHandler};

}  // namespace

AfxWrongThreadHandler AfxSetWrongThreadHandler(AfxWrongThreadHandler handler) {
  return g_handler.exchange(handler ? handler : &DefaultHandler);
}

BOOL AfxCheckWindowThread(HWND window, const char* operation) {
  if (!window) return TRUE;
  DWORD owner = GetWindowThreadProcessId(window, nullptr);
  // A handle that names no window any more fails in the call itself.
  if (owner == 0 || owner == GetCurrentThreadId()) return TRUE;
  g_handler.load()(window, operation);
  return FALSE;
}
