// The progress timer of a segmented download and its final message.
#include "down/ProgressTimer.h"

#include <mmsystem.h>

namespace {

// Truncates rather than rounds: 1,234 of 5,000 bytes gives 24.68, so 24. A zero or negative total
// gives 0 instead of dividing by zero.
int Percent(long long done, long long total) {
  return total > 0 ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100)
                   : 0;
}

long long SharedDone(DownProgress* shared) {
  EnterCriticalSection(&shared->lock);
  long long done = shared->llDone;
  LeaveCriticalSection(&shared->lock);
  return done;
}

// dSpeed is in bytes per millisecond, hence the division by 1000. For example, 9,000,000 bytes
// left at 2 bytes/ms is 4,500 s, which is 1 h 15 min 0 s. A speed near zero leaves all three
// fields at 0.
void SetTimeLeft(DownProgress* p) {
  p->wHours = p->wMinutes = p->wSeconds = 0;
  if (p->dSpeed > -0.000001 && p->dSpeed < 0.000001) return;
  double seconds = static_cast<double>(p->llTotal - p->llDone) / p->dSpeed / 1000;
  if (seconds < 0) seconds = 0;
  if (seconds > 65535.0 * 3600) seconds = 65535.0 * 3600;  // hours must fit their field
  unsigned s = static_cast<unsigned>(seconds);
  p->wHours = static_cast<unsigned short>(s / 3600);
  p->wMinutes = static_cast<unsigned short>(s % 3600 / 60);
  p->wSeconds = static_cast<unsigned short>(s % 60);
}

}  // namespace

UINT StartProgressTimer(DownTimerContext* context, int elapseMs) {
  context->dwLastTick = GetTickCount();
  context->llLastSampleBytes = SharedDone(context->pShared);
  // Starting from 0 makes the first tick report bytes already done by a resumed download, before
  // any speed sample.
  context->llLastReportBytes = 0;
  if (elapseMs <= 0) return 0;
  // A synchronous kill waits for a callback that is running: the context outlives every one.
  return timeSetEvent(static_cast<UINT>(elapseMs), 0, ProgressTimerProc,
                      reinterpret_cast<DWORD_PTR>(context),
                      TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
}

void StopProgressTimer(UINT timer) {
  if (timer) timeKillEvent(timer);
}

// Copies the shared fields under the lock, then releases it before the synchronous send, so a slow
// receiver never holds up AddProgressBytes.
void CALLBACK ProgressTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  DownTimerContext* c = reinterpret_cast<DownTimerContext*>(user);
  DownProgress& s = c->snapshot;
  EnterCriticalSection(&c->pShared->lock);
  s.bRunning = c->pShared->bRunning;
  s.nPercent = c->pShared->nPercent;
  s.llDone = c->pShared->llDone;
  s.llTotal = c->pShared->llTotal;
  s.nId = c->pShared->nId;
  LeaveCriticalSection(&c->pShared->lock);

  DWORD now = GetTickCount();
  // Unsigned subtraction stays correct across a tick-count wrap. Between samples the snapshot
  // keeps its previous speed and time left. For example, 600,000 bytes over 1,200 ms gives 500
  // bytes/ms.
  bool sampled = now - c->dwLastTick > 1000;
  if (sampled) {
    s.dSpeed = static_cast<double>(s.llDone - c->llLastSampleBytes) / (now - c->dwLastTick);
    SetTimeLeft(&s);
    c->llLastSampleBytes = s.llDone;
    c->dwLastTick = now;
  }
  if (s.llDone != c->llLastReportBytes || sampled) {
    s.nPercent = Percent(s.llDone, s.llTotal);
    c->llLastReportBytes = s.llDone;
    SendDownProgress(c->hWnd, reinterpret_cast<WPARAM>(&s), kDownSampleTag);
  }
}

void SendFinalProgress(DownTimerContext* c, bool complete) {
  DownProgress& s = c->snapshot;
  EnterCriticalSection(&c->pShared->lock);
  s.llDone = c->pShared->llDone;
  s.llTotal = c->pShared->llTotal;
  s.nId = c->pShared->nId;
  LeaveCriticalSection(&c->pShared->lock);
  s.nPercent = Percent(s.llDone, s.llTotal);
  s.bRunning = 0;
  s.dSpeed = 0;
  s.wHours = s.wMinutes = s.wSeconds = 0;
  // A complete download overrides the counted bytes, so the final message shows all of them even
  // if the counter lags.
  if (complete) {
    s.llDone = s.llTotal;
    s.nPercent = 100;
  }
  SendDownProgress(c->hWnd, reinterpret_cast<WPARAM>(&s), 0);
}
