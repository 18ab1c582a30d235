/* Keeps the harness's Wine desktop alive between test programs: one hidden window, and a message
   loop until the wineserver is stopped. Without it every GUI test would start (and wait for) a
   desktop process of its own, which also holds the test runner's output pipe open. */
#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv) {
  HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"harness keeper", WS_POPUP, 0, 0, 1, 1,
                           NULL, NULL, NULL, NULL);
  if (!w) return 1;
  if (argc > 1) { /* tell the harness the desktop is up */
    FILE* f = fopen(argv[1], "w");
    if (f) { fputs("ready\n", f); fclose(f); }
  }
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
