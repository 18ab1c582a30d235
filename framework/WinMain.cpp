// The program's entry point, as MFC provides it: the application object does the rest.
#include "framework/WinApp.h"

// Linked only into programs that do not define their own (the CRT asks for it with -municode).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int show) {
  return AfxWinMain(instance, previous, cmdLine, show);
}
