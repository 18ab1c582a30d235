// Progress record of a segmented download and its byte counter.
#include "down/DownProgress.h"

// The longest a progress message may keep a transfer or the timer waiting for its window.
static const UINT kProgressDeliveryMs = 3000;

DownProgress::DownProgress()
    : bRunning(0), nPercent(0), dSpeed(0), llDone(0), llTotal(0), wHours(0), wMinutes(0),
      wSeconds(0), nId(0) {
  InitializeCriticalSection(&lock);
}

DownProgress::~DownProgress() { DeleteCriticalSection(&lock); }

DownProgress::DownProgress(const DownProgress& other) : DownProgress() { *this = other; }

DownProgress& DownProgress::operator=(const DownProgress& other) {
  if (this != &other) {
    bRunning = other.bRunning;
    nPercent = other.nPercent;
    dSpeed = other.dSpeed;
    llDone = other.llDone;
    llTotal = other.llTotal;
    wHours = other.wHours;
    wMinutes = other.wMinutes;
    wSeconds = other.wSeconds;
    nId = other.nId;
  }
  return *this;
}

void SendDownProgress(HWND hWnd, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(hWnd, WM_DOWN_PROGRESS, wParam, lParam, SMTO_ABORTIFHUNG,
                      kProgressDeliveryMs, &answer);
}

int AddProgressBytes(int nBytes, DownProgress* pProgress) {
  EnterCriticalSection(&pProgress->lock);
  pProgress->llDone += nBytes;
  LeaveCriticalSection(&pProgress->lock);
  return nBytes;
}
