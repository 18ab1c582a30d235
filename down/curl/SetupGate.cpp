// A counting gate (a lock and a condition variable) around the connection set-ups of libcurl
// requests, left from libcurl's pre-request callback.
#include "down/curl/SetupGate.h"

#include <winsock2.h>
#include <windows.h>

#include "down/DownGlobals.h"

namespace {

// A waiter looks at its stop flag this often: the stop calls raise a plain flag, no event.
const DWORD kStopPollMs = 50;

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_freed = CONDITION_VARIABLE_INIT;
int g_inFlight = 0;  // guarded by g_lock
int g_peak = 0;      // guarded by g_lock
int g_slots = 0;     // 0: the machine's processors; guarded by g_lock

int SlotsLocked() {
  static const int processors = DownProcessorCount();
  return g_slots > 0 ? g_slots : processors;
}

bool Stopped(const int* stop) { return stop && ReadStopFlag(stop); }

// False, without a slot, when the stop flag rose first.
bool TakeSlot(const int* stop) {
  AcquireSRWLockExclusive(&g_lock);
  while (!Stopped(stop) && g_inFlight >= SlotsLocked()) {
    SleepConditionVariableSRW(&g_freed, &g_lock, kStopPollMs, 0);
  }
  bool taken = !Stopped(stop);
  if (taken && ++g_inFlight > g_peak) g_peak = g_inFlight;
  // A waiter that leaves on its stop may have been the one woken for a free slot: pass it on.
  bool free = !taken && g_inFlight < SlotsLocked();
  ReleaseSRWLockExclusive(&g_lock);
  if (free) WakeConditionVariable(&g_freed);
  return taken;
}

void GiveSlot() {
  AcquireSRWLockExclusive(&g_lock);
  --g_inFlight;
  ReleaseSRWLockExclusive(&g_lock);
  WakeConditionVariable(&g_freed);
}

// The slot of one request: held until its connection stands or the request ends.
struct Slot {
  bool held;  // touched only by the request's thread (libcurl calls back on it)
};

void Leave(Slot* slot) {
  if (!slot->held) return;
  slot->held = false;
  GiveSlot();
}

// CURLOPT_PREREQFUNCTION: the connection is made (and its TLS handshake done); called again
// before each redirect's request.
int LeaveAtConnection(void* slot, char*, char*, int, int) {
  Leave(static_cast<Slot*>(slot));
  return CURL_PREREQFUNC_OK;
}

}  // namespace

CURLcode PerformWithSetupGate(CURL* handle, const int* stop) {
  if (!TakeSlot(stop)) return CURLE_ABORTED_BY_CALLBACK;
  Slot slot{true};
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, LeaveAtConnection);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, &slot);
  CURLcode rc = curl_easy_perform(handle);
  Leave(&slot);  // no connection was made: a failed connect or handshake, a stop, a time-out
  // The handle must not call back into this frame's slot if it is performed again.
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, nullptr);
  return rc;
}

int SetupSlots() {
  AcquireSRWLockShared(&g_lock);
  int slots = SlotsLocked();
  ReleaseSRWLockShared(&g_lock);
  return slots;
}

void SetSetupSlots(int slots) {
  AcquireSRWLockExclusive(&g_lock);
  g_slots = slots > 0 ? slots : 0;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_freed);
}

int SetupsInFlight() {
  AcquireSRWLockShared(&g_lock);
  int now = g_inFlight;
  ReleaseSRWLockShared(&g_lock);
  return now;
}

int PeakSetupsInFlight() {
  AcquireSRWLockShared(&g_lock);
  int peak = g_peak;
  ReleaseSRWLockShared(&g_lock);
  return peak;
}

void ResetPeakSetupsInFlight() {
  AcquireSRWLockExclusive(&g_lock);
  g_peak = g_inFlight;
  ReleaseSRWLockExclusive(&g_lock);
}
