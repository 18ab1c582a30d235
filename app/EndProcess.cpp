// EndProcess: the one way out of the program.
#include <winsock2.h>
#include <windows.h>

#include "app/MainDlg.h"

void EndProcess() {
  TerminateProcess(GetCurrentProcess(), 0);
  for (;;) Sleep(INFINITE);  // the termination does not return to its caller
}
