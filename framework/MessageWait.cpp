// AfxWaitWithMessages: a wait on the UI thread that keeps its windows painting and answering.
#include "framework/MessageWait.h"

#include "framework/Wnd.h"

BOOL AfxWaitWithMessages(HANDLE handle) {
  bool quit = false;
  int quitCode = 0;
  BOOL signalled = FALSE;
  for (;;) {
    DWORD r = quit ? WaitForSingleObject(handle, INFINITE)
                   : MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) {
      signalled = TRUE;
      break;
    }
    if (r != WAIT_OBJECT_0 + 1) break;  // WAIT_FAILED (a bad handle): nothing to wait for
    // The handle is looked at after every message, so that a thread busy with its own messages
    // does not keep the wait going.
    MSG msg;
    while (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      if (!AfxPreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  if (quit) PostQuitMessage(quitCode);
  return signalled;
}
