// The exported calls of the segmented download and the two stop calls.
#include "down/DownApi.h"

#include <cstdlib>
#include <cstring>

#include "down/DownGlobals.h"
#include "down/DownList.h"
#include "down/DownLog.h"
#include "down/DownN1.h"

int __cdecl NN_Down_n1(const char* szUrl, const char* szPath, HWND hWnd, int nId, int nElapse) {
  char* urls = nullptr;
  if (szUrl) {
    size_t n = strlen(szUrl) + 1;
    urls = static_cast<char*>(malloc(n));
    if (!urls) return 0;
    memcpy(urls, szUrl, n);
  }
  char folder[260];
  if (!CopyDownFolder(szPath, folder)) {  // no room for the folder and its backslash
    free(urls);
    return 0;
  }
  CDownN1* download = new CDownN1();
  download->m_progress.nId = nId;  // before it is listed, so that NN_Stop finds it at once
  ListDownload(download);
  int result = download->Down(urls, szPath ? folder : nullptr, hWnd, nId, nElapse);
  UnlistDownload(download);
  delete download;
  free(urls);
  return result;
}

int __cdecl NN_Stop(int nId) {
  if (!g_bWsaInit) {
    WriteLog("init fail");
    return 0;
  }
  WriteLog("NN_Stop in --> id: %d", nId);

  DoneEvent* done = nullptr;
  int stoppedId = 0;
  EnterCriticalSection(&g_csDownList);
  for (CDownBase* download : g_DownList) {
    if (download->m_progress.nId != nId) continue;
    WriteStopFlag(&download->m_nStop, 1);
    IncrementStopFlag(&download->m_nStop);
    stoppedId = download->m_progress.nId;
    // Our own reference: the object may be deleted while we still wait on its event.
    done = download->m_pDone;
    done->AddRef();
    break;
  }
  LeaveCriticalSection(&g_csDownList);

  if (!done) {
    WriteLog("NN_stop out <-- id: null");
    return 0;
  }
  WaitForSingleObject(done->Handle(), INFINITE);
  done->Release();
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
