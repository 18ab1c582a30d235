// The exported calls of the segmented download and the two stop calls.
#include "down/DownApi.h"

#include "down/DownGlobals.h"
#include "down/DownList.h"
#include "down/DownLog.h"

int __cdecl NN_Stop(int nId) {
  if (!g_bWsaInit) {
    WriteLog("init fail");
    return 0;
  }
  WriteLog("NN_Stop in --> id: %d", nId);

  HANDLE done = nullptr;
  int stoppedId = 0;
  bool found = false;
  EnterCriticalSection(&g_csDownList);
  for (CDownBase* download : g_DownList) {
    if (download->m_progress.nId != nId) continue;
    WriteStopFlag(&download->m_nStop, 1);
    IncrementStopFlag(&download->m_nStop);
    stoppedId = download->m_progress.nId;
    // Our own handle: the object may be deleted while we still wait on its event.
    DuplicateHandle(GetCurrentProcess(), download->m_hDoneEvent, GetCurrentProcess(), &done, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    found = true;
    break;
  }
  LeaveCriticalSection(&g_csDownList);

  if (!found) {
    WriteLog("NN_stop out <-- id: null");
    return 0;
  }
  if (done) {
    WaitForSingleObject(done, INFINITE);
    CloseHandle(done);
  }
  Sleep(100);
  WriteLog("NN_stop out <-- id: %d", stoppedId);
  return 1;
}

int __cdecl New_Stop() {
  if (!g_bWsaInit) {
    WriteLog("init fail");
    return 0;
  }
  EnterCriticalSection(&g_csDownList);
  for (CDownBase* download : g_DownList) WriteStopFlag(&download->m_nStop, 1);
  LeaveCriticalSection(&g_csDownList);
  Sleep(100);
  return 1;
}
