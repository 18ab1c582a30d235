// EndProcess: the one way out of the program, from any thread (the UI thread in practice).
#include "app/EndProcess.h"

#include <winsock2.h>
#include <windows.h>

void EndProcess() {
  TerminateProcess(GetCurrentProcess(), 0);
  for (;;) Sleep(INFINITE);  // the termination does not return to its caller
}
