// Message pumping for GUI tests (see message_pump.h).
#include "message_pump.h"

#include <cstdio>
#include <cstdlib>

#include "framework/Afx.h"

namespace {

// A GUI test that touches a window off its thread is a broken test: it ends at once, saying so.
void AbortOnWrongThread(HWND window, const char* operation) {
  fprintf(stderr, "%s on window %p off its thread\n", operation, static_cast<void*>(window));
  fflush(stderr);
  abort();
}
const AfxWrongThreadHandler g_strictThreads = AfxSetWrongThreadHandler(&AbortOnWrongThread);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < timeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!AfxPreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  return done();
}

void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}
