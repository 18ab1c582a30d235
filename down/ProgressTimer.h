// Progress samples of a segmented download, sent from a periodic multimedia timer.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "down/DownProgress.h"

// Starts the timer (period elapseMs) on the context, whose hWnd and pShared are set; the first
// speed sample measures from now and from the bytes already done. 0 when it cannot start.
UINT StartProgressTimer(DownTimerContext* context, int elapseMs);
// Kills the timer; when it returns, no callback runs any more or will.
void StopProgressTimer(UINT timer);

// The timer's callback: copies the shared record, recomputes speed and time left at most once a
// second, and sends WM_DOWN_PROGRESS (lParam kDownSampleTag) when the bytes changed or the speed
// was sampled.
void CALLBACK ProgressTimerProc(UINT timer, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

// The final message (lParam 0): not running, no speed, no time left; a complete download shows
// all its bytes and 100 percent. Send only after StopProgressTimer.
void SendFinalProgress(DownTimerContext* context, bool complete);
